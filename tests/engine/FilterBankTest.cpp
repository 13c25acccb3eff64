/*
 * Runs the filter bank engine on short signals and checks its level detectors, the crossfade
 * between its two banks, its reset and its limits on settings. updateFilterBankForBlock compares
 * the settings with the active bank and, if the layout differs, designs the standby bank and
 * starts a crossfade. runCore then renders the samples, and when the fade ends the banks swap
 * roles. The tests therefore look up banks through activeBank and its counterpart.
 */
#include "engine/core/Smoothing.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "support/FilterBankRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr double rate = filterBankTestRate;
} // namespace

TEST (EngineDetector, SteadySineAtBandCentreSettlesAtItsRmsWithoutRipple)
{
    const auto engine = preparedEngine (defaultSettings());
    auto& bank = engine->banks[0];

    for (const int band : { 0, 7, 15, 21 })
    {
        auto detector = bank.detectors[0]; // a copy, run on its own
        const double f = bank.centreHz[(size_t) band];
        const double amplitude = 0.3;
        // Half a second lets the level settle, so only the four periods after it are measured.
        const int settle = (int) (0.5 * rate);
        // Rounded up, so the measured stretch covers at least four full cycles and catches both
        // extremes of any ripple.
        const int period = (int) std::ceil (rate / f);
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < settle + 4 * period; ++i)
        {
            const double x = amplitude * std::sin (2.0 * std::numbers::pi * f * i / rate);
            const double level = analyseBand (bank.analysis, detector, band, x, bank.powerCoef,
                                              engine->output.attackCoef, engine->output.releaseCoef);
            if (i >= settle)
            {
                lo = std::min (lo, level);
                hi = std::max (hi, level);
            }
        }
        // The level is an RMS: an amplitude of 0.3 should read 0.2121, within 0.0006.
        EXPECT_NEAR (0.5 * (lo + hi), amplitude / std::numbers::sqrt2, 0.002 * amplitude) << "band " << band;
        EXPECT_LT (hi - lo, 0.002 * amplitude) << "ripple in band " << band;
    }
}

TEST (EngineDetector, LevelsAndOutputReachExactlyZeroAfterSilence)
{
    auto engine = preparedEngine (defaultSettings());
    auto input = whiteNoise ((int) (0.5 * rate), 0.8);
    // Half a second of noise is followed by two seconds of silence. The checks begin at 2.0 s,
    // which leaves 1.5 s for the decay.
    input.resize ((size_t) (2.5 * rate), 0.0f);

    const auto out = runCore (*engine, input);
    for (size_t i = (size_t) (2.0 * rate); i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    for (const auto& d : engine->banks[engine->activeBank].detectors)
        for (int b = 0; b < maxBands; ++b)
        {
            // An exponential decay only approaches zero, so exact equality requires the last
            // remnant to be cut off. The loop also covers bands beyond the current count.
            EXPECT_EQ (d.level[b], 0.0);
            EXPECT_EQ (d.power[b], 0.0);
            EXPECT_EQ (d.slowPower[b], 0.0);
        }
}

TEST (EngineFilterBank, BandCountChangeCrossfadesWithEqualPowerWeights)
{
    auto s = defaultSettings();
    s.carrier = CarrierType::sawtooth; // a periodic carrier keeps the output width at 1
    s.outputWidth = 1.0f;
    s.outputGainDb = -24.0f; // far below the limiter
    auto engine = preparedEngine (s);
    resetFilterBankEngine (*engine, 77u);

    // The warm-up gives the old bank running filter and detector state, so the fade does not start
    // from silence.
    const auto warmUp = sineWave (700.0, rate, 2048, 0.5);
    runCore (*engine, warmUp);

    s.bandCount = 16;
    updateFilterBankForBlock (*engine, s);
    ASSERT_TRUE (engine->crossfadeActive);
    ASSERT_EQ (engine->crossfadeLength, 480);
    const int oldBank = engine->activeBank;

    // The same engine with only the old bank, and with only the new bank.
    auto onlyOld = std::make_unique<FilterBankEngine> (*engine);
    // Both copies are taken after the crossfade has begun, so they share its exact starting state.
    // Clearing the flag leaves each with a single bank.
    onlyOld->crossfadeActive = false;
    // The settings already ask for 16 bands. Without this line the core would find them different
    // from the old bank and start a crossfade of its own.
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
        // The squares of the two weights add up to 1. At sample 240 both are 0.7071, and at sample
        // 0 the old bank still has the full weight.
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
    // The standby bank now holds the 150 Hz design, and it must not be overwritten while it is
    // fading in.
    const double standbyLo = engine->banks[1 - engine->activeBank].loHz;

    // A further change while the crossfade runs waits for it to end.
    s.startHz = 160.0f;
    updateFilterBankForBlock (*engine, s);
    EXPECT_EQ (engine->banks[1 - engine->activeBank].loHz, standbyLo);

    // Exactly one crossfade length. On its last sample the banks swap, and the waiting 160 Hz
    // layout goes to the bank that has just become free.
    runCore (*engine, std::vector<float> (480, 0.0f));
    EXPECT_EQ (engine->banks[engine->activeBank].loHz, 150.0);
    EXPECT_TRUE (engine->crossfadeActive); // the core took up the waiting change
    EXPECT_EQ (engine->banks[1 - engine->activeBank].loHz, 160.0);
}

TEST (EngineFilterBank, ResetCompletesAPendingSwitchAndClearsState)
{
    auto s = defaultSettings();
    auto engine = preparedEngine (s);
    // Noise fills the detectors, phases and peaks first, as otherwise the zeros checked below
    // would prove nothing.
    runCore (*engine, whiteNoise (4096));
    s.bandCount = 10;
    updateFilterBankForBlock (*engine, s);
    ASSERT_TRUE (engine->crossfadeActive);

    resetFilterBankEngine (*engine, 5u);
    EXPECT_FALSE (engine->crossfadeActive);
    // The reset does not fall back to the old layout: the bank with 10 bands becomes the active
    // one at once.
    EXPECT_EQ (engine->banks[engine->activeBank].count, 10);
    for (const auto& bank : engine->banks)
        for (int b = 0; b < maxBands; ++b)
        {
            EXPECT_EQ (bank.detectors[0].level[b], 0.0);
            EXPECT_EQ (bank.detectors[1].analysisState[0][b], 0.0); // s1 of section 0
            EXPECT_EQ (bank.carriers.channel[0].phase[b], 0.0);
            EXPECT_EQ (bank.peak[(size_t) b], 0.0f);
        }
}

TEST (EngineFilterBank, ClampsNonFiniteAndOutOfRangeSettings)
{
    EngineSettings r;
    r.bandCount = 500;
    r.carrier = (CarrierType) -3;
    r.startHz = std::numeric_limits<float>::quiet_NaN();
    r.endHz = 1e9f;
    r.outputWidth = std::numeric_limits<float>::infinity();
    r.attackMs = 0.0f;
    r.releaseMs = std::numeric_limits<float>::quiet_NaN();
    r.outputGainDb = 40.0f;
    r.bandGainDb[3] = -100.0f;
    r.bandGainDb[4] = std::numeric_limits<float>::quiet_NaN();

    // These fallbacks differ from those of convertSettings: an invalid start becomes 100 here and
    // not 140, and an invalid release becomes 5 and not 6.
    const auto s = clampForFilterBank (r);
    EXPECT_EQ (s.bandCount, 128);
    EXPECT_EQ (s.carrier, CarrierType::pinkNoise);
    EXPECT_EQ (s.startHz, 100.0f);
    EXPECT_EQ (s.endHz, 20000.0f);
    EXPECT_EQ (s.outputWidth, 1.0f);
    EXPECT_EQ (s.attackMs, 0.5f);
    EXPECT_EQ (s.releaseMs, 5.0f);
    EXPECT_EQ (s.outputGainDb, 12.0f);
    EXPECT_EQ (s.bandGainDb[3], -60.0f);
    EXPECT_EQ (s.bandGainDb[4], 0.0f);
    // The lower limit means off: -60 dB gives a gain of exactly 0 where the plain conversion would
    // give 0.001.
    EXPECT_EQ (bandGainFromDb (-60.0), 0.0);
}
