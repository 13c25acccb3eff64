/*
 * Tests the voice core by running complete signals through prepared filter bank engines, and tests
 * its last stages, output gain with limiting and bit depth reduction, by calling them directly
 * with hand-picked values. Where two paths must agree, results are compared exactly, so a change
 * in rounding or in the order of operations can fail a test even if it is inaudible.
 */
#include "engine/core/OutputStage.h"
#include "support/FilterBankRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr double rate = filterBankTestRate;
} // namespace

TEST (EngineCore, InputIsSanitisedAndClamped)
{
    auto s = defaultSettings();
    // Finite values are clamped to 16 in either direction, but infinity becomes 0 like NaN and is
    // not clamped to 16.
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
        // The bad stretch ends at sample 139 of 1024, so the remaining output also shows that
        // nothing harmful stays in the engine's state.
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
    // Above 0.85 the limiter bends towards 1: an input of 2 exceeds the knee by 1.15, which tanh
    // squeezes into the remaining 0.15. The float check matters because rounding from double could
    // otherwise reach 1.
    EXPECT_DOUBLE_EQ (loud.left, 0.85 + 0.15 * std::tanh (1.15 / 0.15));
    EXPECT_NEAR (loud.left, 0.99999993, 1e-8);
    EXPECT_LT (loud.left, 1.0);
    EXPECT_LT ((float) loud.left, 1.0f);
    EXPECT_DOUBLE_EQ (applyOutputStage (-2.0, -2.0, 1.0, 1.0).right, -loud.left);

    const auto mono = applyOutputStage (0.3, -0.1, 0.0, 0.5);
    EXPECT_EQ (mono.left, mono.right);
    // Zero width leaves only the mean of both channels, raised by the square root of 2: 0.1 *
    // 1.414 * 0.5 is about 0.0707.
    EXPECT_DOUBLE_EQ (mono.left, (0.3 - 0.1) / 2.0 * std::numbers::sqrt2 * 0.5);

    const auto unchanged = applyOutputStage (0.3, -0.1, 1.0, 1.0);
    EXPECT_NEAR (unchanged.left, 0.3, 1e-15);
    EXPECT_NEAR (unchanged.right, -0.1, 1e-15);

    EXPECT_EQ (softLimit (0.85), 0.85);
    EXPECT_EQ (softLimit (-0.5), -0.5);
}

TEST (EngineCore, BitDepthReduction)
{
    // Inputs are written in steps of 1/128, the 8-bit step. Halves round away from zero, so 2.5
    // steps become 3, where rounding to even would give 2.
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
    // A depth of 4.5 gives about 11.31 steps per unit, so 0.1 is 1.13 steps and rounds to one
    // step, about 0.088.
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
    // At -60 dB the band must be fully off: a plain gain of 0.001 would still leave a small peak.
    s.bandGainDb[4] = -60.0f;
    auto engine = preparedEngine (s);
    float peaks[maxBands] = {};
    runCore (*engine, whiteNoise (8192, 0.5), peaks);
    EXPECT_EQ (peaks[4], 0.0f);
    EXPECT_GT (peaks[3], 0.0f);
    EXPECT_GT (peaks[5], 0.0f);
    // Index 22 is the first after the 22 bands in use, and its peak has to stay untouched.
    EXPECT_EQ (peaks[22], 0.0f);
}
