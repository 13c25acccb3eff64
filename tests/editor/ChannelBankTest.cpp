#include "editor/EditorTestSupport.h"
#include "editor/text/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
// Where band n's fader track starts and ends (its +12 dB and -60 dB heights), and the
// x of its centre line, in editor coordinates.
struct Track
{
    float x, top, bottom;
};

Track trackOf (SibiloEditor& editor, int bandNumber)
{
    auto& f = fader (editor, bandNumber);
    const auto top = editor.getLocalPoint (
        &f, juce::Point<float> ((float) f.getWidth() / 2.0f, f.getPositionOfValue (f.getMaximum())));
    const auto bottom = editor.getLocalPoint (
        &f, juce::Point<float> ((float) f.getWidth() / 2.0f, f.getPositionOfValue (f.getMinimum())));
    return { top.x, top.y, bottom.y };
}

// The gain a stroke sets at a height: the track spans +12 dB to -60 dB linearly,
// stored on the parameter's 0.1 dB grid.
float gainAt (const Track& track, float y)
{
    const auto proportion = std::clamp ((track.bottom - y) / (track.bottom - track.top), 0.0f, 1.0f);
    return std::round ((-60.0f + 72.0f * proportion) * 10.0f) / 10.0f;
}

float gainOf (OpenEditor& open, int bandNumber)
{
    return plainValue (open.processor, "bandGain" + juce::String (bandNumber));
}
} // namespace

// A press at the top of a track sets +12 dB, at the bottom -60 dB ("-inf"): the fader
// jumps to the pointer, it is not dragged from where it was.
TEST (EditorBank, APressSetsTheGainUnderThePointer)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);
    HostView host (open.processor);

    const auto track = trackOf (editor, 3);
    mouse.click ({ track.x, track.top });
    EXPECT_FLOAT_EQ (gainOf (open, 3), 12.0f);
    EXPECT_EQ (fader (editor, 3).getValue(), 12.0);

    mouse.click ({ track.x, track.bottom });
    EXPECT_FLOAT_EQ (gainOf (open, 3), -60.0f);
    EXPECT_EQ (fader (editor, 3).getTextFromValue (fader (editor, 3).getValue()), "-inf");

    const auto middle = (track.top + track.bottom) / 2.0f;
    mouse.click ({ track.x, middle });
    EXPECT_NEAR (gainOf (open, 3), gainAt (track, middle), 1.0e-4f);
    // One gesture per click: had the slider handled the press as well, its attachment
    // would have opened a second one.
    EXPECT_EQ (host.gesturesBegun ("bandGain3"), 3);
    EXPECT_EQ (host.gesturesEnded ("bandGain3"), 3);
    EXPECT_EQ (host.openGestures(), 0);

    // Presses on the labels above the tracks start no stroke.
    mouse.click ({ track.x, track.top - 20.0f });
    EXPECT_EQ (host.gesturesBegun ("bandGain3"), 3);
}

// One fast drag event from band 3 to band 10 sets bands 4 to 10 to the straight line
// between the two pointer positions at their centre lines, band 10 to the pointer.
TEST (EditorBank, AStrokeInterpolatesAtBandCentres)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);

    const auto from = trackOf (editor, 3);
    const auto to = trackOf (editor, 10);
    const juce::Point<float> start { from.x - 6.0f, from.top + 20.0f };
    const juce::Point<float> end { to.x + 7.0f, to.bottom - 15.0f };

    mouse.move (start);
    mouse.press (start);
    const auto band3 = gainOf (open, 3);
    EXPECT_NEAR (band3, gainAt (from, start.y), 1.0e-4f);
    mouse.drag (end);

    for (int band = 4; band <= 9; ++band)
    {
        const auto track = trackOf (editor, band);
        const auto t = (track.x - start.x) / (end.x - start.x);
        EXPECT_NEAR (gainOf (open, band), gainAt (track, start.y + (end.y - start.y) * t), 0.1f) << band;
    }
    EXPECT_NEAR (gainOf (open, 10), gainAt (to, end.y), 1.0e-4f);
    EXPECT_FLOAT_EQ (gainOf (open, 3), band3);
    EXPECT_FLOAT_EQ (gainOf (open, 11), 0.0f);
    mouse.release (end);

    // The faders show what was stored.
    EXPECT_FLOAT_EQ ((float) fader (editor, 7).getValue(), gainOf (open, 7));
}

// However often a stroke crosses a band, the host sees one gesture for it, closed on
// release.
TEST (EditorBank, OneGesturePerBandPerStroke)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);
    HostView host (open.processor);

    const auto band5 = trackOf (editor, 5);
    const auto band6 = trackOf (editor, 6);
    mouse.move ({ band5.x, band5.top + 30.0f });
    mouse.press ({ band5.x, band5.top + 30.0f });
    for (int pass = 0; pass < 4; ++pass)
    {
        mouse.drag ({ band5.x - 5.0f, band5.top + 60.0f + 10.0f * (float) pass });
        mouse.drag ({ band6.x, band6.top + 40.0f });
        mouse.drag ({ band5.x + 3.0f, band5.top + 80.0f });
    }
    EXPECT_EQ (host.gesturesBegun ("bandGain5"), 1);
    EXPECT_EQ (host.gesturesBegun ("bandGain6"), 1);
    EXPECT_EQ (host.gesturesEnded ("bandGain5"), 0);
    EXPECT_GT (host.changesOf ("bandGain5"), 4);

    mouse.release ({ band5.x + 3.0f, band5.top + 80.0f });
    EXPECT_EQ (host.gesturesEnded ("bandGain5"), 1);
    EXPECT_EQ (host.gesturesEnded ("bandGain6"), 1);
    EXPECT_EQ (host.openGestures(), 0);
}

// Closing the window in the middle of a stroke closes its gestures.
TEST (EditorBank, ClosingMidStrokeLeavesNoGestureOpen)
{
    OpenEditor open;
    HostView host (open.processor);
    ScreenMouse mouse (*open.editor);
    const auto a = trackOf (*open.editor, 2);
    const auto b = trackOf (*open.editor, 8);
    mouse.move ({ a.x, a.top + 10.0f });
    mouse.press ({ a.x, a.top + 10.0f });
    mouse.drag ({ b.x, b.bottom - 10.0f });
    EXPECT_EQ (host.openGestures(), 7);

    open.editor.reset(); // the button is still down
    EXPECT_EQ (host.openGestures(), 0);
}

// A double-click puts a fader back to 0 dB.
TEST (EditorBank, DoubleClickSetsZeroDecibels)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bandGain9", -30.0f);
    ScreenMouse mouse (editor);

    const auto track = trackOf (editor, 9);
    mouse.doubleClick ({ track.x, track.top + 15.0f });
    EXPECT_FLOAT_EQ (gainOf (open, 9), 0.0f);
}

// The wheel over a fader moves that fader; over the labels or around the bank it
// scrolls the bank, 384 pixels per wheel unit, when the bank is wider than its view.
TEST (EditorBank, WheelMovesFadersAndScrollsTheBank)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bands", 60.0f);
    editor.timerCallback();
    auto& viewport = *find<juce::Viewport> (editor, "channelViewport");
    ScreenMouse mouse (editor);

    const auto track = trackOf (editor, 2);
    mouse.move ({ track.x, track.top + 60.0f });
    mouse.wheel ({ track.x, track.top + 60.0f }, 0.0f, 0.5f);
    EXPECT_GT (gainOf (open, 2), 0.0f);
    EXPECT_EQ (viewport.getViewPositionX(), 0);

    const juce::Point<float> labels { track.x, track.top - 25.0f };
    mouse.move (labels);
    mouse.wheel (labels, 0.0f, -0.5f);
    EXPECT_EQ (viewport.getViewPositionX(), 192);
    mouse.wheel (labels, 0.25f, 0.1f); // a mostly sideways wheel scrolls by its sideways part
    EXPECT_EQ (viewport.getViewPositionX(), 96);

    const juce::Point<float> besideTheBank { 20.0f, 300.0f };
    mouse.move (besideTheBank);
    mouse.wheel (besideTheBank, 0.0f, -100.0f);
    EXPECT_EQ (viewport.getViewPositionX(), 60 * 38 - 836); // clamped at the end

    const juce::Point<float> belowTheBank { 6.0f, 405.0f };
    mouse.wheel (belowTheBank, 0.0f, 100.0f);
    EXPECT_EQ (viewport.getViewPositionX(), 60 * 38 - 836);

    // A short bank has nothing to scroll.
    setPlain (open.processor, "bands", 5.0f);
    editor.timerCallback();
    mouse.wheel (besideTheBank, 0.0f, -1.0f);
    EXPECT_EQ (viewport.getViewPositionX(), 0);
}

// The strip shows band numbers from "01", a centre frequency per band and, with fewer
// than 8 bands, its name in the empty space; each fader's tooltip gives its span.
TEST (EditorBank, LabelsAndTooltips)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bands", 5.0f);
    editor.timerCallback();
    auto& strip = channelStrip (editor);
    const auto image = snapshot (strip);

    // Text pixels in the empty part right of 5 columns (522 pixels): the caption.
    const auto inkBetween = [&] (int x0, int x1, int y0, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
        return ink;
    };
    EXPECT_GT (inkBetween (530, 830, 83, 111), 20);

    const auto layout = computeBandLayout (5, 140.0, 8000.0, 48000.0);
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ (fader (editor, band).getTooltip(),
                   faderTooltip (layout.edgeHz[(size_t) band - 1], layout.edgeHz[(size_t) band], 0))
            << band;

    setPlain (open.processor, "bands", 22.0f);
    editor.timerCallback();
    const auto full = snapshot (strip);
    int ink = 0;
    for (int x = 0; x < strip.getWidth(); ++x)
        ink += full.getPixelAt (x, 97).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_LT (ink, 3); // no caption drawn over the faders
}
