// The editor's side of the channel bank: the 128 faders and drawing gain curves
// across them with the mouse.
#include "editor/SibiloEditor.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/SibiloLookAndFeel.h"
#include "editor/text/ValueText.h"
#include "engine/settings/ParameterTable.h"
#include "processor/SibiloProcessor.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
constexpr int faderDragSensitivity = 180; // pixels for the whole range in velocity mode
constexpr float sameXTolerance = 1.0e-5f;
} // namespace

void SibiloEditor::setUpFaders()
{
    for (int i = 0; i < maxBands; ++i)
    {
        auto& fader = faders[(size_t) i];
        const juce::String id (bandGainParameterId (i + 1));

        channelStrip.addChildComponent (fader);
        colourTextBox (fader);
        fader.setName (id);
        fader.setComponentID (id);
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, EditorLayout::firstFaderTextBox.width,
                               EditorLayout::firstFaderTextBox.height);
        fader.setDoubleClickReturnValue (true, 0.0);
        fader.setScrollWheelEnabled (true);
        fader.setViewportIgnoreDragFlag (true);
        fader.setMouseDragSensitivity (faderDragSensitivity);
        faderAttachments[(size_t) i] = std::make_unique<SliderAttachment> (owner.parameters, id, fader);

        fader.onDrawStart = [this] (const juce::MouseEvent& e) { startDrawing (e); };
        fader.onDrawMove = [this] (const juce::MouseEvent& e) { drawAcrossBands (e); };
        fader.onDrawEnd = [this] (const juce::MouseEvent&) { endDrawGestures(); };

        fader.textFromValueFunction = [] (double v) { return formatBandGain (v); };
        fader.valueFromTextFunction = [] (const juce::String& t) { return parseBandGain (t); };
        fader.updateText();
    }
}

void SibiloEditor::startDrawing (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (&channelStrip).position;
    if (! e.mods.isLeftButtonDown())
        return;
    // Only the fader tracks start a stroke, not the labels above or the text boxes below.
    if (p.y < EditorLayout::strokeTop || p.y >= EditorLayout::strokeBottom)
        return;

    endDrawGestures();
    drawActive = true;
    lastDrawPoint = p;
    setBandFromY (EditorLayout::bandAt (p.x, bandWidth), p.y);
}

void SibiloEditor::drawAcrossBands (const juce::MouseEvent& e)
{
    if (! drawActive)
        return;

    const auto p = e.getEventRelativeTo (&channelStrip).position;
    const auto last = lastDrawPoint;
    const auto lastBand = bandCount - 1;
    const auto previous = std::clamp (EditorLayout::bandAt (last.x, bandWidth), 0, lastBand);
    const auto current = std::clamp (EditorLayout::bandAt (p.x, bandWidth), 0, lastBand);

    if (previous == current)
    {
        setBandFromY (current, p.y);
    }
    else
    {
        // Every band the pointer crossed since the last event takes the height of the
        // straight line between the two pointer positions at its centre line; the band
        // under the pointer takes the pointer's height. The previous band was set then.
        for (int band = std::min (previous, current); band <= std::max (previous, current); ++band)
        {
            if (band == previous)
                continue;
            const auto dx = p.x - last.x;
            auto t = 1.0f;
            if (std::abs (dx) > sameXTolerance)
                t = std::clamp ((float) (((double) band + 0.5) * bandWidth - (double) last.x) / dx, 0.0f, 1.0f);
            const auto y = band == current ? p.y : last.y + (p.y - last.y) * t;
            setBandFromY (band, y);
        }
    }
    lastDrawPoint = p;
}

void SibiloEditor::setBandFromY (int band, float stripY)
{
    if (band < 0 || band >= bandCount)
        return;

    auto& fader = faders[(size_t) band];
    auto& p = parameter (fader.getName());

    // One gesture per band per stroke, however often the stroke crosses it.
    if (! bandGestureOpen[(size_t) band])
    {
        p.beginChangeGesture();
        bandGestureOpen[(size_t) band] = true;
    }

    const auto top = (float) fader.getY() + fader.getPositionOfValue (fader.getMaximum());
    const auto bottom = (float) fader.getY() + fader.getPositionOfValue (fader.getMinimum());
    const auto proportion = std::clamp ((bottom - stripY) / std::max (bottom - top, 1.0f), 0.0f, 1.0f);
    const auto value = fader.proportionOfLengthToValue ((double) proportion);

    p.setValueNotifyingHost (p.convertTo0to1 ((float) value));
    // Show the stored, step-snapped value at once.
    fader.setValue ((double) p.convertFrom0to1 (p.getValue()), juce::dontSendNotification);
}

void SibiloEditor::endDrawGestures()
{
    for (int i = 0; i < maxBands; ++i)
    {
        if (! bandGestureOpen[(size_t) i])
            continue;
        parameter (faders[(size_t) i].getName()).endChangeGesture();
        bandGestureOpen[(size_t) i] = false;
    }
    drawActive = false;
}
} // namespace sibilo
