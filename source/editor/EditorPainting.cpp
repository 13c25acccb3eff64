// Everything in the main view that is not a control: frame, header, captions, the
// frames of the bank and the knob row, the dB scale, the analysis and latency lines
// and the status line.
#include "editor/KnobRow.h"
#include "editor/SibiloEditor.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/Bevel.h"
#include "editor/look/Caption.h"
#include "editor/look/Palette.h"
#include "editor/text/LocalisedTexts.h"
#include "editor/text/ValueText.h"
#include "processor/SibiloProcessor.h"

namespace sibilo
{
namespace
{
using juce::Colour;
using juce::Justification;
using Area = juce::Rectangle<float>;

constexpr uint32_t scanLineColour = 0x06000000;
constexpr uint32_t titleHoverColour = 0xFF3E4B50;
constexpr uint32_t wordmarkColour = 0xFFD9DFDA;
} // namespace

void SibiloEditor::drawCaption (juce::Graphics& g, const juce::String& text, Area area, float height,
                                bool inLanguageFace, uint32_t colour, Justification justification) const
{
    sibilo::drawCaption (g, text, area, height, inLanguageFace && languageFace(), colour, justification);
}

// The About view is opaque and covers the window while it is open, so this is only
// ever seen as the main view.
void SibiloEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto language = languageIndex();
    const auto s = owner.snapshotSettings();

    g.fillAll (Colour (paletteBase));

    // Faint scan lines every 4 pixels below the header.
    if (getHeight() >= 44)
    {
        g.setColour (Colour (scanLineColour));
        for (int y = 43; y < getHeight(); y += 4)
            if (getWidth() >= 7)
                g.fillRect (3.0f, (float) y, w - 6.0f, 1.0f);
    }

    drawBevelFrame (g, 1.0f, 1.0f, w - 1.0f, h - 1.0f, paletteMuted, paletteLine);

    // Header bar, lit where the title opens the About view.
    g.setColour (Colour (palettePanel));
    g.fillRect (4, 4, getWidth() - 8, 37);
    if (titleHovered)
    {
        g.setColour (Colour (titleHoverColour));
        g.fillRect (4, 4, 212, 37);
    }
    g.setColour (Colour (wordmarkColour));
    g.fillPath (wordmark, wordmark.getTransformToScaleToFit ({ 18.0f, 11.0f, 190.0f, 23.0f }, true));

    const auto left = Justification::centredLeft;
    const auto outputWidthColour = outputWidthSlider.isEnabled() ? paletteText : paletteMuted;
    drawCaption (g, localised (Texts::channelsCaption, language), { 17, 56, 78, 24 }, 13, true, paletteText, left);
    drawCaption (g, localised (Texts::carrierCaption, language), { 369, 56, 64, 24 }, 12, true, paletteText, left);
    drawCaption (g, localised (Texts::noiseWidthCaption, language), { 659, 56, 82, 24 }, 12, true, outputWidthColour,
                 left);
    drawCaption (g, localised (Texts::modeCaption, language), { 17, 97, 78, 24 }, 13, true, paletteText, left);
    drawCaption (g, "FFT", { 290, 97, 35, 24 }, 13, false, paletteText, left);
    drawCaption (g, localised (Texts::lowDelayCaption, language), { 449, 97, 93, 24 }, 13, true, paletteText, left);

    // The bank sits in a sunken frame.
    drawBevelFrame (g, 12.0f, 132.0f, w - 12.0f, 397.0f, paletteLine, paletteMuted);

    drawCaption (g, localised (Texts::gainPeakCaption, language), { 19, 135, 155, 18 }, 12, true, paletteText, left);
    drawCaption (g, analysisLine (s.spectralMode, owner.getSpectralDelayMs(), owner.getSpectralTaps(), language),
                 { 250, 135, 453, 18 }, 12, true, paletteMuted, Justification::centredRight);
    drawCaption (g, latencyLine (owner.getLatencySamples(), owner.getSampleRate()), { 711, 135, 231, 18 }, 12, false,
                 paletteAccent, Justification::centredRight);

    // The output column right of the bank.
    g.setColour (Colour (paletteLine));
    g.fillRect (879.0f, 154.0f, 1.0f, 227.0f);
    drawCaption (g, localised (Texts::outputCaption, language), { 885, 158, 56, 24 }, 13, true, paletteAccent,
                 Justification::centred);
    drawCaption (g, "dB", { 888, 183, 50, 18 }, 12, false, paletteMuted, Justification::centred);

    // The bank's dB scale, 12 dB apart, level with the faders' scale ticks.
    static constexpr std::array<const char*, 7> scaleTexts { "12", "0", "-12", "-24", "-36", "-48", "-60" };
    for (size_t k = 0; k < scaleTexts.size(); ++k)
        drawCaption (g, scaleTexts[k], { 14.0f, 196.0f + 23.0f * (float) k, 20.0f, 15.0f }, 10, false, paletteMuted,
                     Justification::centredRight);

    // The knob row sits in a raised frame, one caption per knob with separators between.
    drawBevelFrame (g, 12.0f, 411.0f, w - 12.0f, 537.0f, paletteMuted, paletteLine);
    const auto kw = EditorLayout::knobColumnWidth (getWidth());
    for (int k = 0; k < knobCount; ++k)
    {
        const auto x = (float) (16 + k * kw);
        drawCaption (g, localised (Texts::knobCaptions[(size_t) k], language), { x, 419.0f, (float) kw, 22.0f }, 13,
                     true, paletteText, Justification::centred);
        if (k >= 1)
        {
            g.setColour (Colour (paletteLine));
            g.fillRect (x - 1.0f, 422.0f, 1.0f, 104.0f);
        }
    }

    drawCaption (g, hoverHelpText, { 15.0f, 542.0f, w - 30.0f, 21.0f }, 13, true, paletteText, left);
}
} // namespace sibilo
