#include "editor/look/EditorFont.h"
#include "editor/text/LineBreaking.h"
#include "editor/text/LocalisedTexts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sibilo;

namespace
{
std::vector<LocalisedText> everyText()
{
    using namespace Texts;
    std::vector<LocalisedText> all { languageName,
                                     flatLevels,
                                     processingOn,
                                     bypassed,
                                     narrow,
                                     open,
                                     automatic,
                                     channelsCaption,
                                     carrierCaption,
                                     noiseWidthCaption,
                                     modeCaption,
                                     lowDelayCaption,
                                     gainPeakCaption,
                                     analysisPrefix,
                                     tapsUnit,
                                     outputCaption,
                                     channelBankCaption,
                                     aboutTitle,
                                     Tooltips::language,
                                     Tooltips::bypass,
                                     Tooltips::flatLevels,
                                     Tooltips::carrier,
                                     Tooltips::bands,
                                     Tooltips::mode,
                                     Tooltips::frame,
                                     Tooltips::lowDelay,
                                     Tooltips::noiseWidth,
                                     Tooltips::gain,
                                     Tooltips::drawingHint,
                                     About::tagline,
                                     About::versionLabel,
                                     About::buildLabel,
                                     About::projectHeading,
                                     About::projectParagraph,
                                     About::creditsHeading,
                                     About::conceptCredit,
                                     About::programmingCredit,
                                     About::notice };
    all.insert (all.end(), modeItems.begin(), modeItems.end());
    all.insert (all.end(), carrierItems.begin(), carrierItems.end());
    all.insert (all.end(), knobCaptions.begin(), knobCaptions.end());
    all.insert (all.end(), Tooltips::knobs.begin(), Tooltips::knobs.end());
    return all;
}

juce::String outlineOf (const juce::Font& font, juce::juce_wchar c)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
    juce::Path outline;
    if (glyphs.getNumGlyphs() > 0)
        glyphs.getGlyph (0).createPath (outline);
    return outline.toString();
}

// The characters of a text that the font draws as nothing or as its missing-glyph box.
juce::String missingGlyphs (const juce::Font& font, const juce::String& text)
{
    const auto box = outlineOf (font, 0x10FFFD); // a code point no face maps
    juce::String missing;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace (c))
            continue;
        const auto outline = outlineOf (font, c);
        if (outline.isEmpty() || outline == box)
            missing << juce::String::charToString (c);
    }
    return missing;
}
} // namespace

TEST (EditorTexts, IndexPicksTheLanguageAndForeignIndicesReadEnglish)
{
    EXPECT_EQ (localised (Texts::languageName, 0), "English");
    EXPECT_EQ (localised (Texts::languageName, 1), juce::String::fromUTF8 ("中文"));
    EXPECT_EQ (localised (Texts::languageName, 2), juce::String::fromUTF8 ("日本語"));
    EXPECT_EQ (localised (Texts::languageName, 3), "English");
    EXPECT_EQ (localised (Texts::languageName, -1), "English");
}

// Every text of the window in every language has a glyph for each of its characters,
// in the face the editor paints it with and in the face of JUCE's own controls (whose
// CJK characters come from the fallback face).
TEST (EditorTexts, EveryCharacterHasAGlyph)
{
    const auto latin = editorFont (false, 13.0f);
    const auto cjk = editorFont (true, 13.0f);
    installEditorTypefaces();

    for (const auto& text : everyText())
    {
        for (int language = 0; language < 3; ++language)
        {
            const auto shown = localised (text, language);
            EXPECT_EQ (missingGlyphs (latin, shown), juce::String()) << shown << " (control face)";
            if (language > 0)
            {
                EXPECT_EQ (missingGlyphs (cjk, shown), juce::String()) << shown << " (CJK face)";
            }
        }
    }
}

// The design's faces resolve to installed ones; the CJK one draws Chinese and
// Japanese by itself, and the Latin one alone would not (which is why controls mix them).
TEST (EditorTexts, FacesResolveToInstalledOnes)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    EXPECT_TRUE (installed.contains (installedFaceFor (latinFaceName))) << installedFaceFor (latinFaceName);
    EXPECT_TRUE (installed.contains (installedFaceFor (cjkFaceName))) << installedFaceFor (cjkFaceName);
    EXPECT_EQ (installedFaceFor (installed[0]), installed[0]);

    const auto cjkText = juce::String::fromUTF8 ("中文のこぎり波");
    const juce::Font cjkAlone (installedFaceFor (cjkFaceName), "Regular", 13.0f);
    const juce::Font latinAlone (installedFaceFor (latinFaceName), "Regular", 13.0f);
    EXPECT_EQ (missingGlyphs (cjkAlone, cjkText), juce::String());
    EXPECT_NE (missingGlyphs (latinAlone, cjkText), juce::String());
}

// JUCE's own default font (popup menus) shows CJK once the editor's faces are installed.
TEST (EditorTexts, DefaultFontShowsCjkText)
{
    installEditorTypefaces();
    EXPECT_EQ (missingGlyphs (juce::Font (17.0f), juce::String::fromUTF8 ("のこぎり波 (DC 除去)")), juce::String());
}

// Chinese and Japanese paragraphs break between characters, Latin ones between words,
// never before closing punctuation; every line fits and nothing is lost.
TEST (EditorTexts, ParagraphsBreakToFit)
{
    const auto font = editorFont (true, 13.0f);
    constexpr float width = 300.0f;
    for (const auto& text : { Texts::About::notice, Texts::About::projectParagraph })
    {
        for (int language = 0; language < 3; ++language)
        {
            const auto original = localised (text, language);
            const auto broken = breakLinesToFit (original, font, width);
            juce::StringArray lines;
            lines.addLines (broken);
            EXPECT_GE (lines.size(), 2) << original;
            for (const auto& line : lines)
            {
                EXPECT_LE (font.getStringWidthFloat (line), width) << line;
                EXPECT_FALSE (line.startsWith (juce::String::fromUTF8 ("。"))) << line;
                EXPECT_FALSE (line.startsWith (juce::String::fromUTF8 ("、"))) << line;
            }
            EXPECT_EQ (broken.removeCharacters (" \n"), original.removeCharacters (" \n")) << original;
        }
    }

    // Text that fits stays on one line; explicit breaks stay.
    EXPECT_EQ (breakLinesToFit ("Short line", font, width), "Short line");
    EXPECT_EQ (breakLinesToFit ("One\nTwo", font, width), "One\nTwo");
}
