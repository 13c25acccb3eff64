#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
// Types into a slider's text box and presses return.
void typeInto (juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            box->setText (text, juce::sendNotificationSync);
            return;
        }
    FAIL() << "no text box on " << slider.getComponentID();
}

juce::String shownText (juce::Slider& slider)
{
    return slider.getTextFromValue (slider.getValue());
}

juce::Point<float> centreOf (juce::Component& c, juce::Component& editor)
{
    return editor.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre().toFloat();
}
} // namespace

// Every slider is bound to its parameter, shows the value in its own words, and
// returns to its parameter's default on a double-click.
TEST (EditorControls, SlidersShowTheirParameterAndReturnToItsDefault)
{
    OpenEditor open;
    auto& editor = *open.editor;

    struct Case
    {
        const char* id;
        double doubleClickValue;
        const char* shown;
    };
    const Case cases[] = {
        { "start", 140.0, "140 Hz" },
        { "end", 8000.0, "8.00k Hz" },
        { "attack", 0.5, "0.5 ms" },
        { "release", 6.0, "6 ms" },
        { "inputWidth", 100.0, "100 %" },
        { "carrierBandwidth", 86.2, "0.751x" },
        { "sampleRate", 48000.0, "48.0k Hz" },
        { "bitDepth", 32.0, "32.0 bit" },
        { "bands", 22.0, "22" },
        { "outputWidth", 60.0, "60 %" },
        { "gain", -3.0, "-3.0" },
        { "fftLowMs", 0.0, "Auto" },
        { "bandGain1", 0.0, "0.0" },
        { "bandGain128", 0.0, "0.0" },
    };
    for (const auto& c : cases)
    {
        auto* slider = find<juce::Slider> (editor, c.id);
        ASSERT_NE (slider, nullptr) << c.id;
        EXPECT_NEAR (slider->getDoubleClickReturnValue(), c.doubleClickValue, 1.0e-4) << c.id;
        EXPECT_EQ (shownText (*slider), juce::String (c.shown)) << c.id;
    }

    // A change from the host reaches the control.
    setPlain (open.processor, "end", 12000.0f);
    EXPECT_EQ (shownText (*find<juce::Slider> (editor, "end")), "12.0k Hz");
    setPlain (open.processor, "bandGain7", -60.0f);
    EXPECT_EQ (shownText (fader (editor, 7)), "-inf");
}

// Typed texts in the controls' own words set the parameters.
TEST (EditorControls, TypedValuesReachTheParameters)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& p = open.processor;

    typeInto (*find<juce::Slider> (editor, "end"), "8k");
    EXPECT_FLOAT_EQ (plainValue (p, "end"), 8000.0f);
    typeInto (*find<juce::Slider> (editor, "start"), "1.5K");
    EXPECT_FLOAT_EQ (plainValue (p, "start"), 1500.0f);

    auto& bandwidth = *find<juce::Slider> (editor, "carrierBandwidth");
    typeInto (bandwidth, "narrow");
    EXPECT_FLOAT_EQ (plainValue (p, "carrierBandwidth"), 0.0f);
    EXPECT_EQ (shownText (bandwidth), "Narrow");
    typeInto (bandwidth, "open");
    EXPECT_FLOAT_EQ (plainValue (p, "carrierBandwidth"), 200.0f);
    typeInto (bandwidth, "0.5");
    EXPECT_NEAR (plainValue (p, "carrierBandwidth"), 66.67f, 0.05f);

    auto& band = fader (editor, 4);
    typeInto (band, "-inf");
    EXPECT_FLOAT_EQ (plainValue (p, "bandGain4"), -60.0f);
    EXPECT_EQ (shownText (band), "-inf");
    typeInto (band, "-59.9");
    EXPECT_EQ (shownText (band), "-59.9");

    typeInto (*find<juce::Slider> (editor, "bitDepth"), "6.5 bit");
    EXPECT_FLOAT_EQ (plainValue (p, "bitDepth"), 6.5f);
    typeInto (*find<juce::Slider> (editor, "fftLowMs"), "Auto");
    EXPECT_FLOAT_EQ (plainValue (p, "fftLowMs"), 0.0f);
}

// Controls that do nothing in the current settings are disabled, on every tick.
TEST (EditorControls, EnablingRules)
{
    OpenEditor open;
    auto& editor = *open.editor;

    struct Case
    {
        const char* what;
        float mode, carrier, bands;
        bool frame, lowDelay, noiseWidth, bandwidth, end;
    };
    const Case cases[] = {
        { "filter bank, pink noise", 0, 0, 22, false, false, true, true, true },
        { "spectral", 1, 0, 22, true, true, true, true, true },
        { "fixed-seed pink", 0, 1, 22, false, false, true, true, true },
        { "sine", 0, 2, 22, false, false, false, false, true },
        { "triangle", 0, 3, 22, false, false, false, true, true },
        { "half sine", 1, 6, 22, true, true, false, true, true },
        { "one band", 0, 0, 1, false, false, true, true, false },
    };
    for (const auto& c : cases)
    {
        setPlain (open.processor, "mode", c.mode);
        setPlain (open.processor, "carrier", c.carrier);
        setPlain (open.processor, "bands", c.bands);
        editor.timerCallback();

        EXPECT_EQ (find (editor, "fftSize")->isEnabled(), c.frame) << c.what;
        EXPECT_EQ (find (editor, "fftLowMs")->isEnabled(), c.lowDelay) << c.what;
        EXPECT_EQ (find (editor, "outputWidth")->isEnabled(), c.noiseWidth) << c.what;
        EXPECT_EQ (find (editor, "carrierBandwidth")->isEnabled(), c.bandwidth) << c.what;
        EXPECT_EQ (find (editor, "end")->isEnabled(), c.end) << c.what;
    }
}

// The bypass button shows the processing state and flips it with one complete gesture.
TEST (EditorControls, BypassButtonFollowsAndFlipsBypass)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& button = *find<juce::TextButton> (editor, "bypass");
    auto* bypass = open.processor.parameters.getParameter ("bypass");
    HostView host (open.processor);
    ScreenMouse mouse (editor);

    EXPECT_EQ (button.getButtonText(), "On");
    EXPECT_TRUE (button.getToggleState());

    bypass->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    EXPECT_EQ (button.getButtonText(), "Bypass");
    EXPECT_FALSE (button.getToggleState());

    bypass->setValueNotifyingHost (0.3f);
    mouse.click (centreOf (button, editor));
    EXPECT_EQ (bypass->getValue(), 1.0f);
    bypass->setValueNotifyingHost (0.7f);
    mouse.click (centreOf (button, editor));
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_EQ (host.gesturesBegun ("bypass"), 2);
    EXPECT_EQ (host.gesturesEnded ("bypass"), 2);
}

// "Flat levels" puts all 128 band gains back to 0 dB, also those of hidden bands.
TEST (EditorControls, FlatLevelsResetsEveryBandGain)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bands", 4.0f);
    for (int band : { 1, 4, 5, 100, 128 })
        setPlain (open.processor, "bandGain" + juce::String (band), -24.0f);
    editor.timerCallback();

    HostView host (open.processor);
    ScreenMouse mouse (editor);
    mouse.click (centreOf (buttonWithText (editor, "Flat levels"), editor));

    for (int band = 1; band <= 128; ++band)
    {
        const auto id = "bandGain" + juce::String (band);
        EXPECT_EQ (plainValue (open.processor, id), 0.0f) << id;
        EXPECT_EQ (host.gesturesBegun (id), 1) << id;
        EXPECT_EQ (host.gesturesEnded (id), 1) << id;
    }
}

// In a 44.1 kHz project the sample-rate knob spans 8000 Hz to 44.1 kHz, shows the
// project rate while the parameter follows the project, and its top is "follow".
TEST (EditorControls, SampleRateKnobSpansTheProjectRate)
{
    OpenEditor open (44100.0);
    auto& editor = *open.editor;
    auto& knob = *find<juce::Slider> (editor, "sampleRate");

    EXPECT_EQ (knob.getMinimum(), 8000.0);
    EXPECT_EQ (knob.getMaximum(), 44100.0);
    EXPECT_NEAR (knob.proportionOfLengthToValue (0.5), std::sqrt (8000.0 * 44100.0), 1.0);
    EXPECT_FLOAT_EQ (plainValue (open.processor, "sampleRate"), 384000.0f);
    EXPECT_EQ (shownText (knob), "44.1k Hz");

    // Down to a lower rate and back to the top, each in one drag gesture.
    HostView host (open.processor);
    ScreenMouse mouse (editor);
    const auto dial = editor.getLocalArea (&knob, knob.getLocalBounds().removeFromTop (50)).getCentre().toFloat();

    mouse.move (dial);
    mouse.press (dial);
    mouse.drag (dial + juce::Point<float> (-40.0f, 40.0f));
    mouse.release (dial + juce::Point<float> (-40.0f, 40.0f));
    const auto lowered = plainValue (open.processor, "sampleRate");
    EXPECT_LT (lowered, 44100.0f);
    EXPECT_GE (lowered, 8000.0f);
    EXPECT_EQ (host.gesturesBegun ("sampleRate"), 1);
    EXPECT_EQ (host.gesturesEnded ("sampleRate"), 1);

    mouse.pause();
    mouse.press (dial);
    for (float step = 30.0f; step <= 300.0f; step += 30.0f)
        mouse.drag (dial + juce::Point<float> (step, -step));
    mouse.release (dial + juce::Point<float> (300.0f, -300.0f));
    EXPECT_FLOAT_EQ (plainValue (open.processor, "sampleRate"), 384000.0f);
    EXPECT_EQ (host.gesturesBegun ("sampleRate"), 2);
    EXPECT_EQ (host.gesturesEnded ("sampleRate"), 2);
    editor.timerCallback();
    EXPECT_EQ (shownText (knob), "44.1k Hz");

    // A typed rate is a gesture of its own; a rate above the project's follows it.
    typeInto (knob, "22.05k");
    EXPECT_FLOAT_EQ (plainValue (open.processor, "sampleRate"), 22050.0f);
    typeInto (knob, "96k");
    EXPECT_FLOAT_EQ (plainValue (open.processor, "sampleRate"), 384000.0f);
    EXPECT_EQ (host.gesturesBegun ("sampleRate"), host.gesturesEnded ("sampleRate"));

    // The project moves to 96 kHz: so does the knob's top.
    open.processor.setRateAndBufferSizeDetails (96000.0, 512);
    editor.timerCallback();
    EXPECT_EQ (knob.getMaximum(), 96000.0);
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 96000.0);
    EXPECT_EQ (shownText (knob), "96.0k Hz");
}

// The bank's columns follow the band count, from the slider or from the host.
TEST (EditorControls, BandCountLaysOutTheBank)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& strip = channelStrip (editor);

    struct Case
    {
        float bands;
        int stripWidth;
        int faderWidth; // column less 2 pixels on each side
        int visible;
    };
    const Case cases[] = { { 22, 836, 34, 22 }, { 23, 874, 34, 23 }, { 128, 4864, 34, 128 }, { 5, 836, 100, 5 } };
    for (const auto& c : cases)
    {
        setPlain (open.processor, "bands", c.bands);
        editor.timerCallback();
        EXPECT_EQ (strip.getWidth(), c.stripWidth) << c.bands;
        EXPECT_EQ (strip.getHeight(), 218) << c.bands;
        EXPECT_EQ (fader (editor, 1).getWidth(), c.faderWidth) << c.bands;
        int visible = 0;
        for (int band = 1; band <= 128; ++band)
            visible += fader (editor, band).isVisible() ? 1 : 0;
        EXPECT_EQ (visible, c.visible) << c.bands;
        EXPECT_EQ (editor.getWidth(), 960);
        EXPECT_EQ (editor.getHeight(), 566);
    }

    // 5 bands: columns start at 0, 104, 209, 314, 418 (half pixels round to even).
    const int x0[] = { 0, 104, 209, 314, 418 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (fader (editor, i + 1).getX(), x0[i] + 2) << i;

    // The band-count slider relays the bank at once, without waiting for a tick.
    find<juce::Slider> (editor, "bands")->setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getBandCount(), 12);
    EXPECT_DOUBLE_EQ (editor.getBandWidth(), 836.0 / 12.0);
}

// A toggled-on button shows a sunken well; a disabled knob is dimmed.
TEST (EditorControls, LookOfStates)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& bypass = *find<juce::TextButton> (editor, "bypass");

    const auto face = [&] { return snapshot (editor).getPixelAt (bypass.getX() + 4, bypass.getY() + 4); };
    EXPECT_EQ (face(), juce::Colour (0xFF10181A)); // processing on: the well
    setPlain (open.processor, "bypass", 1.0f);
    editor.timerCallback();
    EXPECT_EQ (face(), juce::Colour (0xFF363E43)); // bypassed: the raised base

    auto& bandwidth = *find<juce::Slider> (editor, "carrierBandwidth");
    const auto dialCentre = [&] {
        const auto centre = editor.getLocalArea (&bandwidth, bandwidth.getLocalBounds().removeFromTop (59)).getCentre();
        return snapshot (editor).getPixelAt (centre.x, centre.y + 8);
    };
    const auto enabled = dialCentre();
    setPlain (open.processor, "carrier", 2.0f); // a sine needs no carrier bandwidth
    editor.timerCallback();
    const auto disabled = dialCentre();
    EXPECT_LT (disabled.getBrightness(), enabled.getBrightness() - 0.05f);
}
