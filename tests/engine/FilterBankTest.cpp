#include "engine/core/OutputStage.h"
#include "engine/core/VoiceCore.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr double rate = 48000.0;

EngineSettings defaultSettings()
{
    RawParameterValues raw;
    return convertSettings (raw);
}

std::unique_ptr<FilterBankEngine> preparedEngine (const EngineSettings& s)
{
    auto engine = std::make_unique<FilterBankEngine>();
    prepareFilterBankEngine (*engine, s, rate);
    return engine;
}

// Runs the core over a mono signal in chunks of 256 and returns the left output.
std::vector<float> runCore (FilterBankEngine& engine, const std::vector<float>& input, float* bandPeaks = nullptr)
{
    float peaks[maxBands] = {};
    EngineSettings record = engine.settings;
    VoiceCoreContext context;
    context.filterBank = &engine;
    context.bandPeaks = bandPeaks != nullptr ? bandPeaks : peaks;
    context.record = &record;
    context.q = std::exp2 (record.bitDepth - 1.0);

    std::vector<float> out (input.size());
    for (size_t start = 0; start < input.size(); start += 256)
    {
        const auto n = std::min<size_t> (256, input.size() - start);
        float left[256], right[256];
        for (size_t j = 0; j < n; ++j)
            left[j] = right[j] = input[start + j];
        runVoiceCore (context, left, right, (int) n);
        std::copy (left, left + n, out.begin() + (long) start);
    }
    return out;
}
} // namespace

TEST (EngineDetector, SteadySineAtBandCentreSettlesAtItsRmsWithoutRipple)
{
    const auto engine = preparedEngine (defaultSettings());
    auto& bank = engine->banks[0];

    for (const int band : { 0, 7, 15, 21 })
    {
        auto voice = bank.voices[(size_t) band];
        const double f = voice.centreHz;
        const double amplitude = 0.3;
        const int settle = (int) (0.5 * rate);
        const int period = (int) std::ceil (rate / f);
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < settle + 4 * period; ++i)
        {
            const double x = amplitude * std::sin (2.0 * std::numbers::pi * f * i / rate);
            const double u = voice.analysis[0].process (x);
            const double level = runDetector (voice.detector[0], u, bank.powerCoef, engine->attackCoef, engine->releaseCoef);
            if (i >= settle)
            {
                lo = std::min (lo, level);
                hi = std::max (hi, level);
            }
        }
        EXPECT_NEAR (0.5 * (lo + hi), amplitude / std::numbers::sqrt2, 0.002 * amplitude) << "band " << band;
        EXPECT_LT (hi - lo, 0.002 * amplitude) << "ripple in band " << band;
    }
}

TEST (EngineDetector, LevelsAndOutputReachExactlyZeroAfterSilence)
{
    auto engine = preparedEngine (defaultSettings());
    auto input = whiteNoise ((int) (0.5 * rate), 0.8);
    input.resize ((size_t) (2.5 * rate), 0.0f);

    const auto out = runCore (*engine, input);
    for (size_t i = (size_t) (2.0 * rate); i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    for (const auto& v : engine->banks[engine->activeBank].voices)
        for (const auto& d : v.detector)
        {
            EXPECT_EQ (d.level, 0.0);
            EXPECT_EQ (d.power, 0.0);
            EXPECT_EQ (d.slowPower, 0.0);
        }
}

TEST (EngineFilterBank, BandCountChangeCrossfadesWithEqualPowerWeights)
{
    auto s = defaultSettings();
    s.carrier = 5;         // a periodic carrier keeps the output width at 1
    s.outputWidth = 1.0f;
    s.outputGainDb = -24.0f; // far below the limiter
    auto engine = preparedEngine (s);
    resetFilterBankEngine (*engine, 77u);

    const auto warmUp = sineWave (700.0, rate, 2048, 0.5);
    runCore (*engine, warmUp);

    s.bandCount = 16;
    updateFilterBankForBlock (*engine, s);
    ASSERT_TRUE (engine->crossfadeActive);
    ASSERT_EQ (engine->crossfadeLength, 480);
    const int oldBank = engine->activeBank;

    // The same engine with only the old bank, and with only the new bank.
    auto onlyOld = std::make_unique<FilterBankEngine> (*engine);
    onlyOld->crossfadeActive = false;
    onlyOld->settings.bandCount = 22;
    auto onlyNew = std::make_unique<FilterBankEngine> (*engine);
    onlyNew->crossfadeActive = false;
    onlyNew->activeBank = 1 - oldBank;

    const auto input = sineWave (700.0, rate, 600, 0.5);
    const auto mixed = runCore (*engine, input);
    const auto a = runCore (*onlyOld, input);
    const auto b = runCore (*onlyNew, input);

    for (int i = 0; i < 480; ++i)
    {
        const double t = i / 480.0;
        ASSERT_NEAR (mixed[(size_t) i], a[(size_t) i] * std::sqrt (1.0 - t) + b[(size_t) i] * std::sqrt (t), 2e-7) << i;
    }
    for (int i = 480; i < 600; ++i)
        ASSERT_EQ (mixed[(size_t) i], b[(size_t) i]) << i;
    EXPECT_EQ (engine->activeBank, 1 - oldBank);
    EXPECT_FALSE (engine->crossfadeActive);
    EXPECT_EQ (engine->banks[engine->activeBank].count, 16);
}

TEST (EngineFilterBank, OneRedesignPerCrossfade)
{
    auto s = defaultSettings();
    auto engine = preparedEngine (s);

    // Unchanged layouts never re-design.
    updateFilterBankForBlock (*engine, s);
    EXPECT_FALSE (engine->crossfadeActive);

    s.startHz = 150.0f;
    updateFilterBankForBlock (*engine, s);
    ASSERT_TRUE (engine->crossfadeActive);
    const double standbyLo = engine->banks[1 - engine->activeBank].loHz;

    // A further change while the crossfade runs waits for it to end.
    s.startHz = 160.0f;
    updateFilterBankForBlock (*engine, s);
    EXPECT_EQ (engine->banks[1 - engine->activeBank].loHz, standbyLo);

    runCore (*engine, std::vector<float> (480, 0.0f));
    EXPECT_EQ (engine->banks[engine->activeBank].loHz, 150.0);
    EXPECT_TRUE (engine->crossfadeActive); // the core took up the waiting change
    EXPECT_EQ (engine->banks[1 - engine->activeBank].loHz, 160.0);
}

TEST (EngineFilterBank, ResetCompletesAPendingSwitchAndClearsState)
{
    auto s = defaultSettings();
    auto engine = preparedEngine (s);
    runCore (*engine, whiteNoise (4096));
    s.bandCount = 10;
    updateFilterBankForBlock (*engine, s);
    ASSERT_TRUE (engine->crossfadeActive);

    resetFilterBankEngine (*engine, 5u);
    EXPECT_FALSE (engine->crossfadeActive);
    EXPECT_EQ (engine->banks[engine->activeBank].count, 10);
    for (const auto& bank : engine->banks)
        for (const auto& v : bank.voices)
        {
            EXPECT_EQ (v.detector[0].level, 0.0);
            EXPECT_EQ (v.analysis[1].state.section[0].s1, 0.0);
            EXPECT_EQ (v.oscillator[0].phase, 0.0);
            EXPECT_EQ (v.peak, 0.0f);
        }
}

TEST (EngineFilterBank, ClampsNonFiniteAndOutOfRangeSettings)
{
    EngineSettings r;
    r.bandCount = 500;
    r.carrier = -3;
    r.startHz = std::numeric_limits<float>::quiet_NaN();
    r.endHz = 1e9f;
    r.outputWidth = std::numeric_limits<float>::infinity();
    r.attackMs = 0.0f;
    r.releaseMs = std::numeric_limits<float>::quiet_NaN();
    r.outputGainDb = 40.0f;
    r.bandGainDb[3] = -100.0f;
    r.bandGainDb[4] = std::numeric_limits<float>::quiet_NaN();

    const auto s = clampFilterBankSettings (r);
    EXPECT_EQ (s.bandCount, 128);
    EXPECT_EQ (s.carrier, 0);
    EXPECT_EQ (s.startHz, 100.0f);
    EXPECT_EQ (s.endHz, 20000.0f);
    EXPECT_EQ (s.outputWidth, 1.0f);
    EXPECT_EQ (s.attackMs, 0.5f);
    EXPECT_EQ (s.releaseMs, 5.0f);
    EXPECT_EQ (s.outputGainDb, 12.0f);
    EXPECT_EQ (s.bandGainDb[3], -60.0f);
    EXPECT_EQ (s.bandGainDb[4], 0.0f);
    EXPECT_EQ (bandGainFromDb (-60.0), 0.0);
}

TEST (EngineCore, InputIsSanitisedAndClamped)
{
    auto s = defaultSettings();
    const std::pair<float, float> equivalents[] = {
        { 100.0f, 16.0f },
        { -1e30f, -16.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& [bad, good] : equivalents)
    {
        auto a = preparedEngine (s);
        auto b = preparedEngine (s);
        auto input = sineWave (500.0, rate, 1024, 0.3);
        auto clean = input;
        for (int i = 100; i < 140; ++i)
        {
            input[(size_t) i] = bad;
            clean[(size_t) i] = good;
        }
        EXPECT_EQ (runCore (*a, input), runCore (*b, clean)) << bad;
    }
}

TEST (EngineCore, OutputStageWidthGainAndLimiter)
{
    const auto loud = applyOutputStage (2.0, 2.0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ (loud.left, 0.85 + 0.15 * std::tanh (1.15 / 0.15));
    EXPECT_NEAR (loud.left, 0.99999993, 1e-8);
    EXPECT_LT (loud.left, 1.0);
    EXPECT_LT ((float) loud.left, 1.0f);
    EXPECT_DOUBLE_EQ (applyOutputStage (-2.0, -2.0, 1.0, 1.0).right, -loud.left);

    const auto mono = applyOutputStage (0.3, -0.1, 0.0, 0.5);
    EXPECT_EQ (mono.left, mono.right);
    EXPECT_DOUBLE_EQ (mono.left, (0.3 - 0.1) / 2.0 * std::numbers::sqrt2 * 0.5);

    const auto unchanged = applyOutputStage (0.3, -0.1, 1.0, 1.0);
    EXPECT_NEAR (unchanged.left, 0.3, 1e-15);
    EXPECT_NEAR (unchanged.right, -0.1, 1e-15);

    EXPECT_EQ (softLimit (0.85), 0.85);
    EXPECT_EQ (softLimit (-0.5), -0.5);
}

TEST (EngineCore, BitDepthReduction)
{
    float left[] = { 1.5f / 128.0f, -1.5f / 128.0f, 0.3f, -0.77f, 0.5f / 128.0f, 0.0f };
    float right[] = { 0.49f / 128.0f, -0.51f / 128.0f, 0.999f, 1e-9f, -0.5f / 128.0f, 2.5f / 128.0f };
    reduceBitDepth (left, right, 6, 8.0f, 128.0);
    EXPECT_EQ (left[0], 2.0f / 128.0f);
    EXPECT_EQ (left[1], -2.0f / 128.0f);
    EXPECT_EQ (left[4], 1.0f / 128.0f);
    EXPECT_EQ (right[4], -1.0f / 128.0f);
    EXPECT_EQ (right[5], 3.0f / 128.0f);
    EXPECT_EQ (right[0], 0.0f);
    EXPECT_EQ (right[1], -1.0f / 128.0f);
    for (float x : left)
        EXPECT_EQ (x * 128.0f, std::round (x * 128.0f));

    // Fractional depths step by 1 / 2^(depth - 1).
    float frac[] = { 0.1f };
    float other[] = { 0.0f };
    const double q = std::exp2 (3.5);
    reduceBitDepth (frac, other, 1, 4.5f, q);
    EXPECT_FLOAT_EQ (frac[0], (float) (std::round (0.1 * q) / q));

    // 32 bits leave every sample bit-identical.
    auto signal = whiteNoise (512, 0.99);
    auto copy = signal;
    auto signalRight = whiteNoise (512, 0.99, 5u);
    reduceBitDepth (signal.data(), signalRight.data(), 512, 32.0f, std::exp2 (31.0));
    EXPECT_EQ (signal, copy);
}

TEST (EngineCore, SilencedBandContributesNothing)
{
    auto s = defaultSettings();
    s.bandGainDb[4] = -60.0f;
    auto engine = preparedEngine (s);
    float peaks[maxBands] = {};
    runCore (*engine, whiteNoise (8192, 0.5), peaks);
    EXPECT_EQ (peaks[4], 0.0f);
    EXPECT_GT (peaks[3], 0.0f);
    EXPECT_GT (peaks[5], 0.0f);
    EXPECT_EQ (peaks[22], 0.0f);
}
