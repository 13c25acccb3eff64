/*
 * Computes the editor's pixel geometry without keeping state. The raw band count becomes a count
 * and a column width, and that width feeds the column, fader, text box, strip and hit-test
 * functions, so callers must pass the same width to all of them to keep them aligned.
 */
#include "editor/layout/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace sibilo::EditorLayout
{
namespace
{
constexpr int maxBands = 128;
constexpr int knobCount = 8;
constexpr int knobRowMargin = 16;
} // namespace

BankLayout bankLayoutFor (float bandsRawValue)
{
    // Clamped before the cast because converting a float outside the int range is undefined; a
    // non-finite value becomes 0 and ends up as one band.
    const auto requested = std::isfinite (bandsRawValue) ? (int) std::clamp (bandsRawValue, -1.0e6f, 1.0e6f) : 0;
    BankLayout layout;
    layout.bandCount = std::clamp (requested, 1, maxBands);
    // A request for 3 bands gives 836 / 8 = 104.5 pixels, 16 gives 52.25, and 40 gives 836 / 22 =
    // 38.
    const auto columnsInView =
        requested < fewestColumnsInView ? fewestColumnsInView : std::min (layout.bandCount, mostColumnsInView);
    layout.bandWidth = (double) bankViewWidth / (double) columnsInView;
    return layout;
}

BandColumn bandColumn (int band, double bandWidth)
{
    // Rounding each edge from its own product stops errors adding up and makes neighbours share an
    // edge: at 52.25 pixels, band 1 spans 52 to 104 and band 2 spans 104 to 157.
    return { juce::roundToInt ((double) band * bandWidth), juce::roundToInt ((double) (band + 1) * bandWidth) };
}

juce::Rectangle<int> faderBounds (int band, double bandWidth)
{
    const auto column = bandColumn (band, bandWidth);
    return { column.x0 + faderInset, faderTop, column.x1 - column.x0 - 2 * faderInset, faderHeight };
}

int faderTextBoxWidth (int band, double bandWidth)
{
    return std::min (faderBounds (band, bandWidth).getWidth(), widestFaderTextBox);
}

int stripWidth (int bandCount, double bandWidth)
{
    return std::max (bankViewWidth, juce::roundToInt ((double) bandCount * bandWidth));
}

int bandAt (float stripX, double bandWidth)
{
    // Floor rather than truncation, so that a point just left of the strip gives -1 and not band
    // 0.
    return (int) std::floor ((double) stripX / bandWidth);
}

int knobColumnWidth (int width)
{
    // Integer division: a width of 960 gives 928 / 8 = 116, while other widths can leave up to 7
    // pixels unused at the right.
    return (width - 2 * knobRowMargin) / knobCount;
}

ControlBounds controlBounds (int width)
{
    ControlBounds b;
    b.languageButton = { width - 84, 10, 72, 25 };
    b.bypassButton = { width - 164, 10, 72, 25 };
    b.bandsSlider = { 96, 55, 260, 26 };
    b.carrierBox = { 432, 55, 212, 26 };
    b.outputWidthSlider = { 742, 55, 202, 26 };
    b.flatLevelsButton = { 810, 96, 134, 25 };
    b.modeBox = { 96, 96, 180, 25 };
    b.frameBox = { 326, 96, 108, 25 };
    b.fftLowMsSlider = { 544, 96, 223, 25 };
    b.channelViewport = { 36, 154, bankViewWidth, 235 };
    b.gainSlider = { 886, 197, 54, 170 };

    const auto kw = knobColumnWidth (width);
    for (int k = 0; k < knobCount; ++k)
        b.knobs[(size_t) k] = { knobRowMargin + k * kw, 443, kw, 82 };
    return b;
}

juce::Rectangle<float> titleHotSpot()
{
    return { 4.0f, 4.0f, 212.0f, 37.0f };
}

juce::Rectangle<float> closeBox (int width)
{
    return { (float) (width - 44), 8.0f, 32.0f, 27.0f };
}

juce::Rectangle<float> authorLink (float linkWidth, float linkHeight)
{
    return { 342.0f, 333.0f, linkWidth, linkHeight };
}
} // namespace sibilo::EditorLayout
