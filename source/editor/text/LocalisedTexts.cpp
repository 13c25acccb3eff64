/*
 * Selects one of an entry's three strings by language index and decodes it from UTF-8, and tells
 * which indices are CJK languages.
 */
#include "editor/text/LocalisedTexts.h"

namespace sibilo
{
juce::String localised (const LocalisedText& text, int languageIndex)
{
    const char* chosen = languageIndex == 1 ? text.chinese : languageIndex == 2 ? text.japanese : text.english;
    return juce::String::fromUTF8 (chosen);
}

bool isCjkLanguage (int languageIndex) noexcept
{
    return languageIndex == 1 || languageIndex == 2;
}
} // namespace sibilo
