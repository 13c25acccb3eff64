/*
 * Checks the spectral mode from the computed layout, through the magnitudes and levels that
 * samples produce, up to the latency the whole pipeline reports. The engine tests turn settings
 * into a prepared engine, feed it one sample at a time where a signal is needed, and read its
 * layout and channel state directly. The pipeline tests instead send blocks through a PipelineRig
 * and read what it publishes. Levels are renewed once per frame of 32 samples, so several checks
 * depend on where a sample falls within its frame.
 */
#include "engine/core/VoiceCore.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/spectral/SpectralEngine.h"
#include "engine/spectral/WindowPrototype.h"
#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
EngineSettings defaults()
{
    auto raw = defaultRawValues();
    return convertSettings (raw);
}

std::unique_ptr<SpectralEngine> preparedSpectral (const EngineSettings& s, double rate)
{
    auto engine = std::make_unique<SpectralEngine>();
    prepareSpectralEngine (*engine, rate, s);
    return engine;
}

// Counts flags only up to the configured band count, so entries of the layout beyond the bands in
// use have no effect.
int narrowBands (const SpectralEngine& e)
{
    int n = 0;
    for (int k = 0; k < e.settings.bandCount; ++k)
        n += e.layout.narrow[(size_t) k] ? 1 : 0;
    return n;
}
} // namespace

TEST (EngineSpectralLayout, FiguresForEachAnalysisSize)
{
    struct Case
    {
        const char* name;
        double rate;
        int fftFrameIndex;
        float lowMs;
        int taps, fftSize, latency;
        double delayMs; // 0: not checked
        double delayTolerance;
    };
    // Each frame index doubles the taps, from 128 at index 0 to 4096 at index 5, unless a
    // low-latency limit shortens them, as 20 ms does to 328. The FFT stays at 4096 points until
    // the taps themselves reach 4096. Latency is in samples and is slightly longer than the delay
    // in milliseconds: 1516 samples at 48 kHz are 31.58 ms, against a delay of 31.25 ms.
    const Case cases[] = {
        { "512 Fine", 48000.0, 2, 0.0f, 512, 4096, 1516, 31.25, 0.005 },
        { "4096", 48000.0, 5, 0.0f, 4096, 8192, 12032, 250.3, 0.05 },
        { "4096 at 20 ms", 48000.0, 5, 20.0f, 328, 4096, 975, 19.99, 0.005 },
        { "128 Fast", 48000.0, 0, 0.0f, 128, 4096, 509, 10.28, 0.005 },
        { "256 Balanced", 48000.0, 1, 0.0f, 256, 4096, 1009, 0.0, 0.0 },
        { "1024", 48000.0, 3, 0.0f, 1024, 4096, 3019, 0.0, 0.0 },
        { "2048", 48000.0, 4, 0.0f, 2048, 4096, 6027, 0.0, 0.0 },
        { "512 Fine at 44.1 kHz", 44100.0, 2, 0.0f, 512, 4096, 1393, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto raw = defaultRawValues();
        raw.fftFrame = (float) c.fftFrameIndex;
        raw.fftLowMs = c.lowMs;
        const auto engine = preparedSpectral (convertSettings (raw), c.rate);

        // The warp coefficient depends on the sample rate alone here, while the lowest band edge
        // must stay at the same frequency for both rates.
        EXPECT_NEAR (engine->layout.warpCoefficient, c.rate == 48000.0 ? 0.77306 : 0.75523, 1e-5) << c.name;
        EXPECT_NEAR (engine->layout.edgeHz[0], 94.386, 1e-3) << c.name;
        EXPECT_EQ (engine->layout.analysisTaps, c.taps) << c.name;
        EXPECT_EQ (engine->layout.fftSize, c.fftSize) << c.name;
        EXPECT_EQ (engine->layout.analysisLatency, c.latency) << c.name;
        if (c.delayMs > 0.0)
        {
            EXPECT_NEAR (spectralDelayMs (*engine), c.delayMs, c.delayTolerance) << c.name;
        }
        EXPECT_EQ (narrowBands (*engine), 0) << c.name;
    }
}

TEST (EngineSpectralLayout, NarrowBandsAreMeasuredWithTheirKernels)
{
    // Squeezing 128 bands into 100 Hz leaves less than 1 Hz per band on average, which makes 87 of
    // them narrow; the default settings have none.
    auto s = defaults();
    s.bandCount = 128;
    s.startHz = 100.0f;
    s.endHz = 200.0f;
    auto engine = preparedSpectral (s, 48000.0);
    EXPECT_EQ (narrowBands (*engine), 87);

    // Every band, narrow or not, yields a magnitude for broadband input.
    const auto noise = whiteNoise (48000, 0.5);
    for (float x : noise)
        processSpectralSample (*engine, x, x);
    for (int k = 0; k < 128; ++k)
        EXPECT_GT (engine->channels[0].rawMagnitude[(size_t) k], 0.0) << "band " << k;

    // A sine in a narrow band is loudest in that band.
    const int band = 60;
    // If band 60 were not narrow, the comparison below would pass or fail without testing a narrow
    // band, so the test stops here.
    ASSERT_TRUE (engine->layout.narrow[band]);
    // The same engine has just analysed noise; the reset keeps that history out of the tone
    // measurement.
    resetSpectralEngine (*engine, 1u);
    const double centre = engine->carriers.design[band].reference.centreHz;
    const auto tone = sineWave (centre, 48000.0, 48000, 0.5);
    for (float x : tone)
        processSpectralSample (*engine, x, x);
    const auto& m = engine->channels[0].rawMagnitude;
    // The compared bands lie 10 and 20 places to either side. A factor of 3 is about 9.5 dB, so
    // the tone has to stand out clearly and not just win narrowly.
    for (int k : { 40, 50, 70, 80 })
        EXPECT_GT (m[band], 3.0 * m[(size_t) k]) << k;
}

TEST (EngineSpectralLayout, TinyBudgetStillAnalysesThirtyTwoTaps)
{
    // A limit of 20 ms gives 328 taps for this frame size, so in proportion 1 ms would leave only
    // about 16. The count must stop at 32 instead.
    auto raw = defaultRawValues();
    raw.fftFrame = 5;
    raw.fftLowMs = 1.0f;
    const auto engine = preparedSpectral (convertSettings (raw), 48000.0);
    EXPECT_EQ (engine->layout.analysisTaps, 32);

    // The 32 taps span the whole prototype.
    const double* p = windowPrototypes().shape (12);
    EXPECT_EQ (engine->layout.window[0], (float) p[0]);
    EXPECT_EQ (engine->layout.window[31], (float) p[4095]);
    // Tap k reads the 4096-point shape at 4095 * k / 31. Tap 12 falls at about 1585.16, so it
    // mixes points 1585 and 1586 with a weight of 0.16 on the second. The comparison is exact, so
    // the engine has to interpolate in double and round to float only at the end.
    const double position = 4095.0 * 12 / 31;
    const auto i = (int) position;
    EXPECT_EQ (engine->layout.window[12], (float) (p[i] + (position - i) * (p[i + 1] - p[i])));
    // The window buffer must hold zero after the last tap.
    EXPECT_EQ (engine->layout.window[32], 0.0f);
}

TEST (EngineSpectralAnalysis, LevelsStayZeroUntilTheFirstFrame)
{
    auto engine = preparedSpectral (defaults(), 48000.0);
    resetSpectralEngine (*engine, 3u);
    float peaks[maxBands] = {};
    EngineSettings record = engine->settings;
    // The context holds plain pointers to the engine, the peaks and the settings copy, so all
    // three have to outlive every runVoiceCore call.
    VoiceCoreContext context;
    context.spectralMode = true;
    context.spectral = engine.get();
    context.bandPeaks = peaks;
    context.settings = &record;
    context.quantiserScale = 1.0;

    auto noise = whiteNoise (64, 0.8);
    auto right = noise;
    // One sample per call lets the levels be inspected between samples. Samples 0 to 30 do not
    // fill a frame, and since the core writes its output over the input, the noise just read must
    // have become exactly 0.
    for (int i = 0; i < 31; ++i)
    {
        runVoiceCore (context, noise.data() + i, right.data() + i, 1);
        for (int k = 0; k < 22; ++k)
            ASSERT_EQ (engine->channels[0].level[(size_t) k], 0.0) << i;
        ASSERT_EQ (noise[(size_t) i], 0.0f);
    }
    // A band delayed by less than one frame starts from the magnitude just measured.
    const auto& delays = engine->layout.bandDelay;
    // Bands have different delays, and only one whose delay is shorter than a frame can show a
    // level as soon as sample 31 completes the first frame. The shortest delay is picked, and the
    // assertion below confirms that it qualifies.
    const auto earliest = (size_t) (std::min_element (delays.begin(), delays.begin() + 22) - delays.begin());
    ASSERT_LT (delays[earliest], 32.0);
    runVoiceCore (context, noise.data() + 31, right.data() + 31, 1);
    EXPECT_GT (engine->channels[0].level[earliest], 0.0);
}

TEST (EngineSpectralAnalysis, SteadySineGivesASettledLevel)
{
    auto engine = preparedSpectral (defaults(), 48000.0);
    const int band = 12;
    const double centre = engine->carriers.design[band].reference.centreHz;
    const auto tone = sineWave (centre, 48000.0, 96000, 0.3);

    double lo = 1e9, hi = 0.0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        processSpectralSample (*engine, tone[i], tone[i]);
        // Skips the first second while the level settles, then takes one reading per frame: from
        // sample 48032 on, 1499 readings in all.
        if (i > 48000 && i % 32 == 0)
        {
            lo = std::min (lo, engine->channels[0].levelTarget[band]);
            hi = std::max (hi, engine->channels[0].levelTarget[band]);
        }
    }
    EXPECT_GT (lo, 0.0);
    EXPECT_LT ((hi - lo) / hi, 0.05); // steady within a few percent from frame to frame
    EXPECT_GT (lo, 5.0 * engine->channels[0].levelTarget[4]);
}

TEST (EngineSpectralAnalysis, BandEnergiesAgreeWithTheFilterBank)
{
    // Both modes measure the same spectrum: loud bands are loud and quiet bands quiet in both.
    const double rate = 48000.0;
    const auto input = speechLike (rate, (int) rate);
    std::vector<double> levels[2];

    for (const bool spectral : { false, true })
    {
        PipelineRig rig (9u);
        rig.host.settings.spectralMode = spectral;
        rig.host.settings.carrier = CarrierType::sine; // steady carriers: band peaks follow the levels
        rig.prepare (rate);
        std::vector<double> sum (22, 0.0);
        // Only whole blocks are used: one second holds 93 of them, and the last 384 samples are
        // left out.
        for (size_t start = 0; start + 512 <= input.size(); start += 512)
        {
            std::vector<float> l (input.begin() + (long) start, input.begin() + (long) start + 512), r = l;
            rig.process (l, r);
            // Exchanging with 0 reads the meter and clears it, so each block adds its own peak and
            // not one left from an earlier block.
            for (int k = 0; k < 22; ++k)
                sum[(size_t) k] += rig.published.bandMeter[(size_t) k].exchange (0.0f);
        }
        levels[spectral ? 1 : 0] = sum;
    }

    for (int k = 0; k < 22; ++k)
    {
        // The small offset keeps the logarithm finite if a band never produced a peak. The 6 dB
        // allowed below is about a factor of 2 between the modes.
        const double a = 20.0 * std::log10 (levels[0][(size_t) k] + 1e-12);
        const double b = 20.0 * std::log10 (levels[1][(size_t) k] + 1e-12);
        std::printf ("band %2d: filter bank %7.1f dB, spectral %7.1f dB\n", k, a, b);
        EXPECT_NEAR (a, b, 6.0) << "band " << k;
    }
}

TEST (EngineSpectralPipeline, LatencyFollowsEverySpectralSettingInTheSameBlock)
{
    PipelineRig rig;
    rig.host.settings.spectralMode = true;
    rig.prepare (48000.0);
    EXPECT_EQ (rig.host.latency, 1516);
    EXPECT_EQ (rig.published.spectralTaps.load(), 512);
    EXPECT_NEAR (rig.published.spectralDelayMs.load(), 31.25, 0.01);

    // A single block of 100 silent samples must be enough for a changed setting to reach the host.
    // Settings accumulate from step to step, so the order of the changes below matters.
    const auto step = [&rig] {
        std::vector<float> l (100, 0.0f), r (100, 0.0f);
        rig.process (l, r);
    };

    // Here the frame size is given as a power of two, 12 for 4096 taps, unlike the index 5 used in
    // the raw settings.
    rig.host.settings.fftOrder = 12;
    step();
    EXPECT_EQ (rig.host.latency, 12032);
    EXPECT_EQ (rig.published.spectralTaps.load(), 4096);
    EXPECT_NEAR (rig.published.spectralDelayMs.load(), 250.3, 0.05);

    rig.host.settings.fftLowMs = 20.0f;
    step();
    EXPECT_EQ (rig.host.latency, 975);
    EXPECT_EQ (rig.published.spectralTaps.load(), 328);
    EXPECT_NEAR (rig.published.spectralDelayMs.load(), 19.99, 0.006);

    // With an internal rate of 8000 Hz both parts add: the spectral latency in host
    // samples plus the converters' 384.
    rig.host.settings.requestedRateHz = 8000.0f;
    step();
    // Read after the step, because the layout is rebuilt for the internal rate. Its latency counts
    // internal samples, and each lasts 48000 / 8000 = 6 host samples.
    const int d = rig.pipeline.view().spectral.layout.analysisLatency;
    EXPECT_EQ (rig.host.latency, (int) std::ceil (d * 6.0 + 384.0));

    // The internal rate is still 8000 Hz, so leaving spectral mode removes only the spectral part
    // and the converters' delay remains.
    rig.host.settings.spectralMode = false;
    step();
    EXPECT_EQ (rig.host.latency, 384);
}
