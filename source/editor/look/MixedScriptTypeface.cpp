/*
 * Presents two typefaces as one by choosing a face per character and recording the choice in the
 * glyph number. Text is split into runs by coverage, each run is measured by its own face, and the
 * second face's glyphs get a high bit. Outline and edge-table requests later read that bit to find
 * the face and strip it before asking. Coverage is worked out by comparing outlines and is cached
 * under a lock.
 */
#include "editor/look/MixedScriptTypeface.h"

namespace sibilo
{
namespace
{
// A code point no face maps: the face answers it with its missing-glyph box.
constexpr juce::juce_wchar unmappedCharacter = 0x10FFFD;

// Outlines are returned as text so that two glyph shapes can be compared as strings; the result is
// empty when there is no glyph or nothing to draw.
juce::String outlineText (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path outline;
    if (! glyphs.isEmpty())
        face.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline.toString();
}
} // namespace

MixedScriptTypeface::MixedScriptTypeface (const juce::String& typefaceName, juce::Typeface::Ptr firstFace,
                                          juce::Typeface::Ptr secondFace)
    : juce::Typeface (typefaceName, "Regular"),
      first (std::move (firstFace)),
      second (std::move (secondFace))
{
    // Must be set before the first coverage lookup, which compares against it. The first face is
    // dereferenced here and so must not be null.
    missingGlyphOutline = outlineText (*first, unmappedCharacter);
}

float MixedScriptTypeface::getAscent() const
{
    return first->getAscent();
}

float MixedScriptTypeface::getDescent() const
{
    return first->getDescent();
}

float MixedScriptTypeface::getHeightToPointsFactor() const
{
    return first->getHeightToPointsFactor();
}

bool MixedScriptTypeface::firstFaceHas (juce::juce_wchar c)
{
    // Held while the outline is fetched too, so two threads do not work out the same character
    // twice.
    const juce::ScopedLock sl (coverageLock);
    if (const auto known = coverage.find (c); known != coverage.end())
        return known->second;

    // A character counts as missing when its outline is the same as the box the face draws for an
    // unmapped one.
    const auto outline = outlineText (*first, c);
    // An empty outline is a real glyph only for a blank character.
    const auto has = outline.isEmpty() ? juce::CharacterFunctions::isWhitespace (c) : outline != missingGlyphOutline;
    coverage.emplace (c, has);
    return has;
}

void MixedScriptTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                             juce::Array<float>& xOffsets)
{
    // There is one more offset than glyphs: each glyph's left edge, then the total width. This
    // leading zero also lets getStringWidth return 0 for empty text.
    xOffsets.add (0.0f);
    float x = 0.0f;

    // Runs of characters from one face keep that face's kerning.
    auto runStart = text.getCharPointer();
    while (! runStart.isEmpty())
    {
        const auto fromFirst = firstFaceHas (*runStart);
        auto runEnd = runStart;
        // The run's first character matches by definition, so each pass moves on by at least one
        // character and the outer loop ends.
        while (! runEnd.isEmpty() && firstFaceHas (*runEnd) == fromFirst)
            ++runEnd;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        auto& face = fromFirst ? *first : *second;
        face.getGlyphPositions (juce::String (runStart, runEnd), runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            // Glyph 5 of the second face becomes 16777221, which cannot be confused with glyph 5
            // of the first as long as the faces' own numbers stay below the bit.
            glyphs.add (fromFirst ? runGlyphs[i] : (runGlyphs[i] | secondFaceBit));
            // Run offsets start from zero, so the width of the earlier runs is added; entry i + 1
            // is the glyph's right edge.
            xOffsets.add (x + runOffsets[i + 1]);
        }
        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();
        runStart = runEnd;
    }
}

float MixedScriptTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.getLast();
}

juce::Typeface::Ptr MixedScriptTypeface::faceFor (int glyphNumber) const
{
    return (glyphNumber & secondFaceBit) != 0 ? second : first;
}

bool MixedScriptTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The face knows only its own numbering, so the bit has to come off first.
    return faceFor (glyphNumber)->getOutlineForGlyph (glyphNumber & ~secondFaceBit, path);
}

juce::EdgeTable* MixedScriptTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                            float fontHeight)
{
    return faceFor (glyphNumber)->getEdgeTableForGlyph (glyphNumber & ~secondFaceBit, transform, fontHeight);
}
} // namespace sibilo
