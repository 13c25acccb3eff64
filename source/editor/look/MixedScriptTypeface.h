#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

namespace sibilo
{
// Draws each character from the first of two faces that really has a glyph for it.
//
// JUCE 7 on Linux asks its fallback typeface only for glyphs a face cannot load at
// all; a face with a drawn "missing glyph" box (most Latin faces) shows that box for
// every Chinese or Japanese character instead. Pairing a Latin face with a CJK face
// here gives mixed texts ("フィルター (IIR)", "全 128 バンド") all their glyphs.
// Metrics (ascent, descent) are the first face's; both faces share the baseline.
class MixedScriptTypeface : public juce::Typeface
{
public:
    MixedScriptTypeface (const juce::String& typefaceName, juce::Typeface::Ptr firstFace,
                         juce::Typeface::Ptr secondFace);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;

    // Whether the first face has a real glyph (not its missing-glyph box) for c.
    bool firstFaceHas (juce::juce_wchar c);

private:
    // Glyph numbers of the second face carry this bit, so that outlines come from the
    // face that measured them.
    static constexpr int secondFaceBit = 1 << 24;

    juce::Typeface::Ptr faceFor (int glyphNumber) const;

    juce::Typeface::Ptr first, second;
    juce::String missingGlyphOutline; // the first face's box, as path text
    juce::CriticalSection coverageLock;
    std::unordered_map<juce::juce_wchar, bool> coverage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixedScriptTypeface)
};
} // namespace sibilo
