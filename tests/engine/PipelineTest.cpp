/*
 * Runs whole signals through a pipeline on a fake host and compares output, latency and published
 * meters with exact or calculated values. Each test fills in the host settings, calls prepare and
 * then processes blocks. Settings made before prepare hold from the first sample, while later
 * changes glide, crossfade or restart a path. A rig keeps its state between renders, so a second
 * render continues where the first one stopped. Comparisons that need equal carrier noise build
 * new rigs with the same seed.
 */
#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

// Processes a stereo signal in blocks of the given size, with an optional transport.
Stereo renderBlocks (PipelineRig& rig, const Stereo& input, int blockSize, bool hostBypass = false,
                     bool playing = false, int64_t startTime = 0)
{
    // The output starts as a copy of the input because process works in place: each block is cut
    // out of it, processed and written back over the same samples.
    Stereo out { input.left, input.right };
    for (size_t start = 0; start < input.left.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 14400 samples in blocks of 1000 give 14 full blocks and
        // one of 400.
        const auto n = std::min ((size_t) blockSize, input.left.size() - start);
        std::vector<float> l (out.left.begin() + (long) start, out.left.begin() + (long) (start + n));
        std::vector<float> r (out.right.begin() + (long) start, out.right.begin() + (long) (start + n));
        TransportState transport;
        transport.isPlaying = playing;
        transport.hasTime = playing;
        // Time advances with the samples already rendered, so a render of n samples from startTime
        // is continued without a jump by one that starts at startTime + n.
        transport.timeInSamples = startTime + (int64_t) start;
        rig.process (l, r, hostBypass, transport);
        std::copy (l.begin(), l.end(), out.left.begin() + (long) start);
        std::copy (r.begin(), r.end(), out.right.begin() + (long) start);
    }
    return out;
}

Stereo stereoNoise (int samples)
{
    // Different seeds keep the channels distinct, so that swapped or merged channels would show up
    // in a comparison.
    return { whiteNoise (samples, 0.4, 11u), whiteNoise (samples, 0.4, 23u) };
}

void silenceAllBands (EngineSettings& s)
{
    // The bypass test relies on -60 dB giving exact zeros, not merely a very quiet output.
    for (auto& g : s.bandGainDb)
        g = -60.0f;
}

struct BlockCase
{
    // Becomes part of the GoogleTest test name, so it may hold letters, digits and underscores but
    // no spaces.
    const char* name;
    bool spectral;
    float internalRate;
};
} // namespace

class EnginePipelineBlockSize : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (EnginePipelineBlockSize, OutputDoesNotDependOnTheHostBlockSize)
{
    const auto c = GetParam();
    const auto input = stereoNoise ((int) (0.3 * rate));
    Stereo reference;
    // The first size supplies the reference for the others. 1000 is no multiple of 64 or 256, so
    // block borders fall at different samples, and 1 puts a border after every sample.
    for (const int blockSize : { 1000, 64, 256, 4096, 1 })
    {
        // A new rig with the same seed for each size starts from the same state and the same
        // carrier noise; without that, exact equality could not be expected.
        PipelineRig rig (777u);
        rig.host.settings.spectralMode = c.spectral;
        rig.host.settings.requestedRateHz = c.internalRate;
        rig.prepare (rate);
        const auto out = renderBlocks (rig, input, blockSize);
        if (reference.left.empty())
            reference = out;
        else
        {
            EXPECT_EQ (out.left, reference.left) << "block size " << blockSize;
            EXPECT_EQ (out.right, reference.right) << "block size " << blockSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, EnginePipelineBlockSize,
                          ::testing::Values (BlockCase { "FilterBank", false, 384000.0f },
                                             BlockCase { "Spectral", true, 384000.0f },
                                             BlockCase { "Resampled", false, 11025.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (EnginePipeline, BypassGlidesToTheInputDelayedByTheLatency)
{
    PipelineRig rig;
    rig.host.settings.requestedRateHz = 8000.0f;
    silenceAllBands (rig.host.settings); // the processed path is exactly silent
    rig.prepare (rate);
    // The converters' latency is 64 internal samples, counted at the host rate: 64 * 48000 / 8000
    // = 384.
    ASSERT_EQ (rig.host.latency, 384);

    const auto input = stereoNoise (12000);
    Stereo first { { input.left.begin(), input.left.begin() + 2048 },
                   { input.right.begin(), input.right.begin() + 2048 } };
    Stereo second { { input.left.begin() + 2048, input.left.end() },
                    { input.right.begin() + 2048, input.right.end() } };
    // Besides proving the processed path silent, this fills the bypass delay. The first sample of
    // the second part can then come from input sample 2048 - 384 = 1664 instead of from an empty
    // delay.
    const auto before = renderBlocks (rig, first, 512);
    for (float x : before.left)
        ASSERT_EQ (x, 0.0f);

    // 20 ms one-pole glide: after n samples the dry share is 1 - c^(n+1).
    const auto out = renderBlocks (rig, second, 512, true);
    // 20 ms are 960 samples, so c is about 0.99896 and the first bypassed sample holds about 0.1
    // percent of the dry signal.
    const double c = std::exp (-1.0 / (0.02 * rate));
    for (int n = 0; n < (int) out.left.size(); ++n)
    {
        double wet = std::pow (c, n + 1);
        if (wet < 1e-7)
            wet = 0.0;
        // The processed path contributes nothing, so the expected output is the delayed input
        // times the dry share alone.
        const double expected = (1.0 - wet) * input.left[(size_t) (2048 + n - 384)];
        ASSERT_NEAR (out.left[(size_t) n], expected, 1e-6) << n;
    }
}

TEST (EnginePipeline, BypassedOutputIsTheInputDelayedByExactlyTheLatency)
{
    for (const bool spectral : { false, true })
    {
        PipelineRig rig;
        rig.host.settings.requestedRateHz = 8000.0f;
        rig.host.settings.spectralMode = spectral;
        // Set before prepare, so there is no glide to wait for and the samples can be compared
        // exactly from the start.
        rig.host.settings.bypass = true;
        rig.prepare (rate);
        const int latency = rig.host.latency;
        // The analysis latency counts internal samples. At 8000 Hz each lasts six host samples,
        // hence the factor 6 on top of the converters' 384.
        EXPECT_EQ (latency, spectral ? 384 + 6 * rig.pipeline.view().spectral.layout.analysisLatency : 384);

        const auto input = stereoNoise (latency + 4096);
        const auto out = renderBlocks (rig, input, 700);
        for (int n = 0; n < latency; ++n)
            ASSERT_EQ (out.left[(size_t) n], 0.0f) << n;
        for (int n = latency; n < (int) out.left.size(); ++n)
        {
            ASSERT_EQ (out.left[(size_t) n], input.left[(size_t) (n - latency)]) << n;
            ASSERT_EQ (out.right[(size_t) n], input.right[(size_t) (n - latency)]) << n;
        }
    }
}

TEST (EnginePipeline, LatencyChangeRestartsTheBypassPathFromSilence)
{
    PipelineRig rig;
    rig.host.settings.requestedRateHz = 8000.0f;
    rig.host.settings.bypass = true;
    rig.prepare (rate);
    // Leaves the delay full of noise. Anything that survived the latency change would appear in
    // the 140 samples that must be silent.
    renderBlocks (rig, stereoNoise (4096), 512);

    rig.host.settings.requestedRateHz = 22050.0f;
    const auto input = stereoNoise (2048);
    const auto out = renderBlocks (rig, input, 512);
    ASSERT_EQ (rig.host.latency, 140); // ceil(64 * 48000 / 22050)
    for (int n = 0; n < 140; ++n)
        ASSERT_EQ (out.left[(size_t) n], 0.0f) << n;
    for (int n = 140; n < 2048; ++n)
        ASSERT_EQ (out.left[(size_t) n], input.left[(size_t) (n - 140)]) << n;
}

TEST (EnginePipeline, FixedSeedPinkRestartsWithTheTransport)
{
    const auto input = stereoNoise (9600);

    for (const auto carrier : { CarrierType::fixedSeedPink, CarrierType::pinkNoise })
    {
        PipelineRig rig;
        rig.host.settings.carrier = carrier;
        rig.prepare (rate);

        const auto firstPlay = renderBlocks (rig, input, 480, false, true, 0);
        // Moves the carrier and the filters on between the plays. The second play can match the
        // first only if nothing of this stretch reaches its output.
        renderBlocks (rig, stereoNoise (4800), 480, false, false); // stopped
        const auto secondPlay = renderBlocks (rig, input, 480, false, true, 0);

        if (carrier == CarrierType::fixedSeedPink)
        {
            EXPECT_EQ (firstPlay.left, secondPlay.left);
            EXPECT_EQ (firstPlay.right, secondPlay.right);
        }
        else
        {
            // The counter-check: the free-running carrier must differ, or the equality above would
            // say nothing about a restart.
            EXPECT_NE (firstPlay.left, secondPlay.left);
        }
    }
}

TEST (EnginePipeline, FixedSeedPinkRestartsAtALoopJump)
{
    const auto input = stereoNoise (4800);
    PipelineRig rig;
    rig.host.settings.carrier = CarrierType::fixedSeedPink;
    rig.prepare (rate);

    // Ten blocks of 480 end at time 4800, which is where the pipeline would expect the next block
    // to begin.
    const auto firstPass = renderBlocks (rig, input, 480, false, true, 0);
    // The host loops back to 0 while playing: the position jumps.
    const auto loopPass = renderBlocks (rig, input, 480, false, true, 0);
    EXPECT_EQ (firstPass.left, loopPass.left);

    // Continuous playback without a jump does not restart.
    const auto continued = renderBlocks (rig, input, 480, false, true, 4800);
    // The loop pass also ended at 4800, so this render continues it. The input is the same, and
    // the difference comes from a carrier that was not restarted.
    EXPECT_NE (continued.left, firstPass.left);
}

TEST (EnginePipeline, NonFiniteInputGivesFiniteOutput)
{
    PipelineRig rig;
    rig.prepare (rate);
    auto input = stereoNoise (2048);
    // Bad samples recur through the whole input, with NaN on one side and infinity on the other. A
    // recursive filter that took in a single NaN would keep returning it, so every output sample
    // is checked.
    for (int i = 0; i < 2048; i += 3)
    {
        input.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        input.right[(size_t) i] = -std::numeric_limits<float>::infinity();
    }
    const auto out = renderBlocks (rig, input, 512);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (out.left[i]));
        ASSERT_TRUE (std::isfinite (out.right[i]));
    }
    EXPECT_TRUE (std::isfinite (rig.published.outputPeak.load()));
}

TEST (EnginePipeline, EmptyBlockTouchesNothing)
{
    PipelineRig rig;
    rig.prepare (rate);
    renderBlocks (rig, stereoNoise (4096), 512);
    // Marker values: any write to the published state during the empty block would replace them.
    rig.published.outputPeak = 0.25f;
    rig.published.bandMeter[3] = 0.125f;
    rig.published.spectralDelayMs = 99.0f;
    rig.host.settings.spectralMode = true; // would change the latency if processed
    const int reports = rig.host.latencyReports;

    std::vector<float> l, r;
    rig.process (l, r);
    EXPECT_EQ (rig.published.outputPeak.load(), 0.25f);
    EXPECT_EQ (rig.published.bandMeter[3].load(), 0.125f);
    EXPECT_EQ (rig.published.spectralDelayMs.load(), 99.0f);
    EXPECT_EQ (rig.host.latencyReports, reports);
}

TEST (EnginePipeline, MonoLayouts)
{
    const auto mono = whiteNoise (4096, 0.4);

    PipelineRig stereoRig (5u);
    stereoRig.prepare (rate);
    // The reference is the mono signal on both channels. It is rendered in blocks of 512 while the
    // mono rigs take all 4096 samples at once, so this test also leans on the output not depending
    // on block size.
    const auto stereo = renderBlocks (stereoRig, { mono, mono }, 512);

    // Mono to stereo: the second buffer channel holds whatever the host left there.
    PipelineRig monoToStereo (5u);
    monoToStereo.prepare (rate);
    std::vector<float> left = mono, garbage = whiteNoise (4096, 0.9, 99u);
    monoToStereo.process (left, garbage, false, {}, 1, 2);
    EXPECT_EQ (left, stereo.left);
    EXPECT_EQ (garbage, stereo.right);

    // Mono to mono: the single output carries the mean of the processed pair.
    PipelineRig monoToMono (5u);
    monoToMono.prepare (rate);
    std::vector<float> single = mono, unused;
    monoToMono.process (single, unused, false, {}, 1, 1);
    for (size_t i = 0; i < single.size(); ++i)
        ASSERT_EQ (single[i], (stereo.left[i] + stereo.right[i]) / 2.0f) << i;
}

TEST (EnginePipeline, InputWidthZeroMakesTheInputMono)
{
    PipelineRig rig;
    // Set before prepare, so that the width is already 0 at the first sample and no side signal
    // leaks through a glide.
    rig.host.settings.inputWidth = 0.0f;
    rig.prepare (rate);
    auto left = whiteNoise (4096, 0.4);
    std::vector<float> right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    const auto out = renderBlocks (rig, { left, right }, 512);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f); // anti-phase input cancels completely

    // Widening again glides: the side signal comes back over about 20 ms.
    rig.host.settings.inputWidth = 1.0f;
    const auto wider = renderBlocks (rig, { left, right }, 512);
    // Sample 3000 comes 62.5 ms after the change, well beyond the 20 ms glide.
    EXPECT_GT (rms (wider.left.data() + 3000, 1000), 0.0);
}

TEST (EnginePipeline, BandMetersFollowTheActiveBank)
{
    PipelineRig rig;
    rig.host.settings.bandCount = 32;
    rig.prepare (rate);
    renderBlocks (rig, stereoNoise (4096), 512);
    for (int k = 0; k < 32; ++k)
        EXPECT_GT (rig.published.bandMeter[(size_t) k].load(), 0.0f) << k;

    rig.host.settings.bandCount = 16;
    renderBlocks (rig, stereoNoise (256), 256); // the new bank is crossfading in
    // 256 samples are 5.3 ms, about half of the 10 ms crossfade. Band 20 exists only in the old
    // bank of 32, and its meter must not be cleared yet.
    EXPECT_GT (rig.published.bandMeter[20].load(), 0.0f);
    renderBlocks (rig, stereoNoise (512), 512); // the crossfade has ended
    // 768 samples, or 16 ms, have now passed since the change, so the meters above the new bank's
    // 16 bands must be back at 0.
    for (int k = 16; k < 128; ++k)
        EXPECT_EQ (rig.published.bandMeter[(size_t) k].load(), 0.0f) << k;
    EXPECT_GT (rig.published.bandMeter[15].load(), 0.0f);
}

TEST (EnginePipeline, FilterBankMetersHoldWhileSpectralMetersShowTheLastBlock)
{
    for (const bool spectral : { false, true })
    {
        PipelineRig rig;
        rig.host.settings.spectralMode = spectral;
        rig.prepare (rate);
        renderBlocks (rig, stereoNoise (8192), 512);
        const float loud = rig.published.bandMeter[10].load();
        ASSERT_GT (loud, 0.0f);

        Stereo quiet { std::vector<float> (8192, 0.0f), std::vector<float> (8192, 0.0f) };
        renderBlocks (rig, quiet, 512);
        if (spectral)
            EXPECT_LT (rig.published.bandMeter[10].load(), 0.01f * loud);
        else
            EXPECT_EQ (rig.published.bandMeter[10].load(), loud);

        // The editor takes the filter-bank meter by exchanging it with 0.
        rig.published.bandMeter[10].exchange (0.0f);
        // With the held value taken, the filter bank too can publish only what the silent blocks
        // reach.
        renderBlocks (rig, quiet, 512);
        EXPECT_LT (rig.published.bandMeter[10].load(), 0.01f * loud);
    }
}

TEST (EnginePipeline, OutputPeakHoldsTheLargestLevelAndDecaysWhileUnread)
{
    PipelineRig rig;
    rig.prepare (rate);
    const auto loud = renderBlocks (rig, stereoNoise (4096), 512);
    float largest = 0.0f;
    for (size_t i = 0; i < loud.left.size(); ++i)
        largest = std::max ({ largest, std::abs (loud.left[i]), std::abs (loud.right[i]) });
    // The margin allows for decay after the largest sample: one block of 512 costs a factor of
    // exp(-512 / 14400), about 3.5 percent.
    EXPECT_GT (rig.published.outputPeak.load(), 0.9f * largest);
    EXPECT_LE (rig.published.outputPeak.load(), largest);

    // Once the output is silent the published peak falls with a 300 ms time constant.
    Stereo quiet { std::vector<float> (96000, 0.0f), std::vector<float> (96000, 0.0f) };
    // Two seconds of silence let the filters ring out, so that afterwards nothing but the decay
    // acts on the peak.
    renderBlocks (rig, quiet, 4800);
    rig.published.outputPeak = 0.5f;
    Stereo block { std::vector<float> (14400, 0.0f), std::vector<float> (14400, 0.0f) };
    renderBlocks (rig, block, 14400);
    // 14400 samples are exactly one time constant, so a single block takes 0.5 down to about
    // 0.184.
    EXPECT_NEAR (rig.published.outputPeak.load(), 0.5 * std::exp (-1.0), 1e-7);

    // Taken by the editor, it stays 0 while the output is silent.
    rig.published.outputPeak.exchange (0.0f);
    renderBlocks (rig, block, 512);
    EXPECT_EQ (rig.published.outputPeak.load(), 0.0f);
}

TEST (EnginePipeline, ModeSwitchChangesTheLatencyInTheSameBlock)
{
    PipelineRig rig;
    rig.prepare (rate);
    // The default request of 384000 Hz lies above the host rate and adds no converter latency.
    EXPECT_EQ (rig.host.latency, 0);
    std::fill (rig.published.bandMeter.begin(), rig.published.bandMeter.end(), 0.5f);

    rig.host.settings.spectralMode = true;
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    rig.process (l, r);
    // Without rate conversion an internal sample is a host sample, so the analysis latency is
    // reported as it stands, after just one block of 64.
    EXPECT_EQ (rig.host.latency, rig.pipeline.view().spectral.layout.analysisLatency);
    EXPECT_TRUE (rig.pipeline.view().spectralMode);
}
