#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
float property (juce::Component& c, const char* name)
{
    return (float) (double) c.getProperties().getWithDefault (name, -1.0);
}

void publishBandLevel (SibiloProcessor& p, int bandIndex, float level)
{
    p.getPublishedValues().bandMeter[(size_t) bandIndex].store (level);
}
} // namespace

// In filter-bank mode the editor takes each band's largest level since the last tick
// (leaving 0 behind), shows it at once, holds the peak 18 ticks and lets it fall.
TEST (EditorTimer, BandMetersTakeHoldAndFall)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& band3 = fader (editor, 3);

    publishBandLevel (open.processor, 2, 0.5f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band3, "meter"), 0.5f);
    EXPECT_FLOAT_EQ (property (band3, "hold"), 0.5f);
    EXPECT_EQ (open.processor.getPublishedValues().bandMeter[2].load(), 0.0f); // taken

    for (int tick = 0; tick < 18; ++tick)
        editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band3, "hold"), 0.5f);
    EXPECT_NEAR (property (band3, "meter"), 0.5f * std::pow (0.83f, 18.0f), 1.0e-6f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band3, "hold"), 0.5f * 0.91f);

    // Louder than the hold: a new hold.
    publishBandLevel (open.processor, 2, 0.8f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band3, "hold"), 0.8f);

    // The output peak drives the gain slider's meter.
    open.processor.getPublishedValues().outputPeak.store (0.9f);
    editor.timerCallback();
    auto& gain = *find<juce::Slider> (editor, "gain");
    EXPECT_FLOAT_EQ (property (gain, "meter"), 0.9f);
    EXPECT_FLOAT_EQ (property (gain, "hold"), 0.9f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (gain, "meter"), 0.9f * 0.83f);
}

// A mode switch starts the meters afresh; in spectral mode levels are read, not taken,
// and a band that falls silent loses its hold at once.
TEST (EditorTimer, SpectralMetersAndModeSwitch)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& band1 = fader (editor, 1);

    publishBandLevel (open.processor, 0, 0.5f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band1, "hold"), 0.5f);

    setPlain (open.processor, "mode", 1.0f);
    publishBandLevel (open.processor, 0, 0.01f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band1, "meter"), 0.01f);
    EXPECT_FLOAT_EQ (property (band1, "hold"), 0.01f);                          // the old 0.5 hold is gone
    EXPECT_EQ (open.processor.getPublishedValues().bandMeter[0].load(), 0.01f); // read, not taken

    publishBandLevel (open.processor, 0, 0.3f);
    editor.timerCallback();
    publishBandLevel (open.processor, 0, 0.001f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (property (band1, "hold"), 0.0f);
}

// Real audio lights the meters on the next tick.
TEST (EditorTimer, AudioShowsOnTheNextTick)
{
    OpenEditor open;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
    {
        const auto x = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 48000.0f);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }
    for (int block = 0; block < 8; ++block)
        open.processor.processBlock (buffer, midi);
    open.editor->timerCallback();

    float loudest = 0.0f;
    for (int band = 1; band <= 22; ++band)
        loudest = std::max (loudest, property (fader (*open.editor, band), "meter"));
    EXPECT_GT (loudest, 0.01f);
    EXPECT_GT (property (*find (*open.editor, "gain"), "meter"), 0.01f);
}

// The status line shows the help text of what the pointer is over.
TEST (EditorTimer, StatusLineShowsTheTooltipUnderThePointer)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);
    snapshot (editor); // the bank paints its faders' tooltips

    auto& band4 = fader (editor, 4);
    mouse.move (editor.getLocalArea (&band4, band4.getLocalBounds()).getCentre().toFloat());
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), band4.getTooltip());
    EXPECT_TRUE (editor.getHoverHelpText().contains ("Drag across bands"));

    auto& knob = *find<juce::Slider> (editor, "release");
    mouse.move (knob.getBounds().getCentre().toFloat());
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), "Envelope release; default 6 ms.");

    auto& strip = channelStrip (editor);
    mouse.move (editor.getLocalPoint (&strip, juce::Point<float> (band4.getX() + 10.0f, 12.0f)));
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), juce::String());

    mouse.move ({ 100.0f, 20.0f });
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), "About Vestral Sibilo");

    // A language changed elsewhere reaches the status line by the next tick.
    open.processor.uiLanguage.setRawValue (1);
    editor.timerCallback();
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), juce::String::fromUTF8 ("关于 Vestral Sibilo 思比洛"));

    editor.setAboutOpen (true);
    mouse.move ({ 500.0f, 300.0f });
    editor.timerCallback();
    EXPECT_EQ (editor.getHoverHelpText(), juce::String());
}

// A band count the host automates from its own thread shows within one tick.
TEST (EditorTimer, HostBandCountShowsWithinATick)
{
    OpenEditor open;
    auto& editor = *open.editor;
    std::thread host ([&] { setPlain (open.processor, "bands", 9.0f); });
    host.join();
    EXPECT_EQ (editor.getBandCount(), 22); // the attachment's own update waits for the message loop

    editor.timerCallback();
    EXPECT_EQ (editor.getBandCount(), 9);
    EXPECT_TRUE (fader (editor, 9).isVisible());
    EXPECT_FALSE (fader (editor, 10).isVisible());
}
