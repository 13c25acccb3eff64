/*
 * Paints the bank's band cells and passes presses on the strip to the installed handlers. Column
 * count, column width and language are plain stored values that the setters change without
 * repainting, so the caller has to ask for the repaint. Each paint computes the band layout afresh
 * from the processor's settings and feeds it to both the cell labels and the fader tooltips.
 */
#include "editor/bank/ChannelStrip.h"

#include "editor/layout/EditorLayout.h"
#include "editor/look/Bevel.h"
#include "editor/look/EditorFont.h"
#include "editor/look/Palette.h"
#include "editor/text/LocalisedTexts.h"
#include "editor/text/ValueText.h"
#include "processor/SibiloProcessor.h"

namespace sibilo
{
namespace
{
using juce::Colour;

constexpr uint32_t stripColour = 0xFF293237;
constexpr uint32_t bandNumberColour = 0xFFD2AA70;
constexpr float labelHeight = 12.0f;
constexpr float captionHeight = 13.0f;
constexpr int cellBottom = 216;
} // namespace

// Both arguments are kept as references, so the processor and the fader array must outlive the
// strip.
ChannelStrip::ChannelStrip (SibiloProcessor& p, std::array<ChannelFader, maxBands>& bankFaders)
    : processor (p),
      faders (bankFaders)
{
}

void ChannelStrip::setColumns (int count, double width)
{
    // The count must not exceed the fader array's size: paint indexes the faders with it
    // unchecked.
    bandCount = count;
    bandWidth = width;
}

void ChannelStrip::setLanguage (int languageIndex)
{
    language = languageIndex;
}

void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    if (onDrawStart != nullptr)
        onDrawStart (e);
}

void ChannelStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrawMove != nullptr)
        onDrawMove (e);
}

void ChannelStrip::mouseUp (const juce::MouseEvent& e)
{
    if (onDrawEnd != nullptr)
        onDrawEnd (e);
}

void ChannelStrip::paint (juce::Graphics& g)
{
    g.fillAll (Colour (stripColour));

    // One copy of the settings serves the whole paint, so all labels and tooltips come from the
    // same start and end frequencies.
    const auto s = processor.snapshotSettings();
    const auto layout = computeBandLayout (bandCount, s.startHz, s.endHz, (double) processor.getInternalRateHz());

    // Band numbers and frequencies use the Latin face in every language; only the caption below
    // picks its face by language.
    const auto latinFont = editorFont (false, labelHeight);
    for (int i = 0; i < bandCount; ++i)
    {
        const auto column = EditorLayout::bandColumn (i, bandWidth);
        const auto bw = column.x1 - column.x0;
        const auto xl = (float) (column.x0 + 1);
        // For a column from 0 to 38 the frame's side lines fall at 1 and 36, which keeps
        // neighbouring frames apart.
        const auto xr = (float) (column.x0 + bw - 2);

        // Each band's cell is a raised panel.
        drawBevelFrame (g, xl, 1.0f, xr, (float) cellBottom, paletteMuted, paletteLine);

        const juce::Rectangle<int> numberBox (column.x0 + 3, 5, bw - 6, 20);
        g.setColour (Colour (paletteWell));
        g.fillRect (numberBox);

        g.setFont (latinFont);
        g.setColour (Colour (bandNumberColour));
        g.drawText (formatBandNumber (i), numberBox, juce::Justification::centred, true);

        g.setColour (Colour (paletteText));
        g.drawText (formatCentreLabel (layout.centreHz[(size_t) i]),
                    juce::Rectangle<float> (xl, 27.0f, (float) bw - 2.0f, 17.0f), juce::Justification::centred, true);

        // The tooltip follows the layout and the language.
        faders[(size_t) i].setTooltip (
            faderTooltip (layout.edgeHz[(size_t) i], layout.edgeHz[(size_t) i + 1], language));
    }

    // Fewer than 8 bands leave room on the right: name the bank there.
    const auto used = juce::roundToInt (bandCount * bandWidth);
    // Seven bands of 104.5 pixels use 732, so a strip 836 wide still gets the caption, in a box 84
    // wide.
    if (getWidth() > used + 100)
    {
        g.setColour (Colour (paletteMuted));
        g.setFont (editorFont (isCjkLanguage (language), captionHeight));
        g.drawText (localised (Texts::channelBankCaption, language),
                    juce::Rectangle<int> (used + 10, 83, getWidth() - used - 20, 28), juce::Justification::centred,
                    true);
    }
}
} // namespace sibilo
