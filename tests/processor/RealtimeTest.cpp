#include "engine/pipeline/BlockPipeline.h"
#include "engine/settings/SettingsLayers.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHelpers.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
// A play head that reports a playing transport, jumping back now and then.
struct LoopingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        return info;
    }
    int64_t position = 0;
};
} // namespace

// The audio thread never allocates, whatever the host changes between blocks:
// band count, range, carrier, widths, mode, analysis size, internal rate, bypass;
// neither while playing in real time (layouts designed on another thread and
// installed by the audio thread) nor while rendering offline (designed in the block).
TEST (RealtimeProcessBlock, AllocatesNothingUnderParameterChanges)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "the sanitizer owns the allocator in this build";

    {
        // The counter sees both kinds of allocation.
        [[maybe_unused]] static void* volatile sink = nullptr;
        ScopedAllocationCount probe;
        auto viaNew = std::make_unique<int> (1);
        sink = viaNew.get();
        void* viaMalloc = std::malloc (16);
        sink = viaMalloc;
        EXPECT_EQ (probe.allocations(), 2);
        std::free (viaMalloc);
    }

    for (const bool offline : { false, true })
    {
        SibiloProcessor p;
        p.setNonRealtime (offline);
        LoopingPlayHead playHead;
        p.setPlayHead (&playHead);
        p.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const auto noise = whiteNoise (512, 0.5);

        struct Change
        {
            const char* id;
            float value;
        };
        const Change changes[] = {
            { "bands", 64 },
            { "start", 300 },
            { "end", 12000 },
            { "carrier", 5 },
            { "carrierBandwidth", 20 },
            { "outputWidth", 150 },
            { "inputWidth", 0 },
            { "bandGain3", -60 },
            { "gain", 6 },
            { "attack", 30 },
            { "release", 400 },
            { "bitDepth", 6.5 },
            { "mode", 1 },
            { "fftFrame", 5 },
            { "fftLowMs", 20 },
            { "bands", 128 },
            { "sampleRate", 8000 },
            { "fftFrame", 0 },
            { "carrier", 1 },
            { "mode", 0 },
            { "sampleRate", 22050 },
            { "bypass", 1 },
            { "carrier", 6 },
            { "bypass", 0 },
            { "bands", 1 },
            { "sampleRate", 384000 },
            { "carrierBandwidth", 200 },
            { "mode", 1 },
        };

        long allocations = 0;
        int block = 0;
        for (const auto& change : changes)
        {
            setParameter (p, change.id, change.value);
            for (int repeat = 0; repeat < 3; ++repeat, ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, noise.data(), 512);
                playHead.position = (block % 7 == 6) ? 0 : playHead.position + 512;

                ScopedAllocationCount count;
                p.processBlock (buffer, midi);
                allocations += count.allocations();
            }

            // In real time, go on until the designs for this change have been installed.
            auto& pipeline = p.getPipeline();
            for (int wait = 0;
                 wait < 5000
                 && ! pipeline.layoutInEffect (pipeline.wantedLayout (settingsForEngines (p.snapshotSettings())));
                 ++wait)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                ScopedAllocationCount count;
                p.processBlock (buffer, midi);
                allocations += count.allocations();
            }
        }

        EXPECT_EQ (allocations, 0) << (offline ? "offline" : "in real time");
        p.setPlayHead (nullptr);
    }
}
