#include "editor/EditorTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace juce
{
// The Linux message loop's single step (JUCE's own, used by its dispatch loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p,
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             p,
             now,
             1,
             false };
}
} // namespace

// Opening and closing the window 100 times while audio runs on another thread, each
// time in the middle of a drawing stroke and a sample-rate drag, leaves no gesture
// open and no memory behind.
TEST (EditorLifecycle, OpenAndClose100TimesWhileAudioRuns)
{
    SibiloProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    HostView host (processor);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    long liveAfterWarmUp = 0;
    for (int round = 0; round < 100; ++round)
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            auto& sibilo = dynamic_cast<SibiloEditor&> (*editor);
            sibilo.timerCallback();

            auto& strip = channelStrip (sibilo);
            strip.mouseDown (pressAt (strip, { 50.0f, 120.0f }));
            strip.mouseDrag (pressAt (strip, { 300.0f, 90.0f }));

            auto& knob = *find<juce::Slider> (sibilo, "sampleRate");
            knob.onDragStart();
            if (round % 10 == 0)
                snapshot (sibilo);
        }
        dispatchPendingMessages();
        if (round == 19)
            liveAfterWarmUp = LiveAllocations::count();
    }
    const auto liveAtEnd = LiveAllocations::count();

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.gesturesBegun ("sampleRate"), 100);
    if (allocationCountingAvailable())
    {
        EXPECT_EQ (liveAtEnd, liveAfterWarmUp) << "heap blocks left behind by 80 editors";
    }
}

// Closing the window while the sample-rate knob is being dragged ends that gesture
// once: the knob's own end-of-drag comes too late to count again.
TEST (EditorLifecycle, ClosingMidKnobDragEndsItsGestureOnce)
{
    OpenEditor open;
    HostView host (open.processor);
    ScreenMouse mouse (*open.editor);
    auto& knob = *find<juce::Slider> (*open.editor, "sampleRate");
    const auto dial = open.editor->getLocalArea (&knob, knob.getLocalBounds().removeFromTop (50)).getCentre().toFloat();

    mouse.move (dial);
    mouse.press (dial);
    mouse.drag (dial + juce::Point<float> (0.0f, 30.0f));
    EXPECT_EQ (host.openGestures(), 1);

    open.editor.reset();
    EXPECT_EQ (host.gesturesBegun ("sampleRate"), 1);
    EXPECT_EQ (host.gesturesEnded ("sampleRate"), 1);
}
