#include "editor/text/LineBreaking.h"

namespace sibilo
{
namespace
{
bool isCjk (juce::juce_wchar c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) // radicals, CJK punctuation, kana, ideographs
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool closesPhrase (juce::juce_wchar c)
{
    return juce::String::fromUTF8 ("。、，；：！？）」』】〉》・ー").containsChar (c);
}

bool opensPhrase (juce::juce_wchar c)
{
    return juce::String::fromUTF8 ("（「『【〈《").containsChar (c);
}

// The pieces a line may break between: a Latin word with the spaces after it, or one
// CJK character with the closing punctuation after it and any opening bracket before.
juce::StringArray breakableUnits (const juce::String& paragraph)
{
    juce::StringArray units;
    juce::String current;
    auto flush = [&] {
        if (current.isNotEmpty())
            units.add (current);
        current.clear();
    };

    for (auto p = paragraph.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto endsInSpace =
            current.isNotEmpty() && juce::CharacterFunctions::isWhitespace (current.getLastCharacter());
        const auto afterOpening = current.isNotEmpty() && opensPhrase (current.getLastCharacter());

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            current += c;
        }
        else if (closesPhrase (c))
        {
            current += c; // stays with what it closes
        }
        else if (isCjk (c) || opensPhrase (c))
        {
            if (! afterOpening)
                flush();
            current += c;
        }
        else
        {
            // Latin text: a new word after a space or after CJK text.
            if (endsInSpace || (current.isNotEmpty() && isCjk (current.getLastCharacter())))
                flush();
            current += c;
        }
    }
    flush();
    return units;
}

juce::String breakParagraph (const juce::String& paragraph, const juce::Font& font, float maxWidth)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& unit : breakableUnits (paragraph))
    {
        const auto candidate = line + unit;
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate.trimEnd()) > maxWidth)
        {
            lines.add (line.trimEnd());
            line = unit;
        }
        else
        {
            line = candidate;
        }
    }
    lines.add (line.trimEnd());
    return lines.joinIntoString ("\n");
}
} // namespace

juce::String breakLinesToFit (const juce::String& text, const juce::Font& font, float maxWidth)
{
    juce::StringArray paragraphs;
    paragraphs.addTokens (text, "\n", {});
    for (auto& paragraph : paragraphs)
        paragraph = breakParagraph (paragraph, font, maxWidth);
    return paragraphs.joinIntoString ("\n");
}
} // namespace sibilo
