#include "editor/look/LedScale.h"
#include "editor/meters/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sibilo;

namespace
{
float fromDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

int litSegments (float meter)
{
    int lit = 0;
    for (int k = 0; k < LedScale::segmentCount; ++k)
        lit += LedScale::isLit (meter, k) ? 1 : 0;
    return lit;
}
} // namespace

TEST (EditorMeters, LedSegmentsLightUpToTheLevel)
{
    struct Case
    {
        float meter;
        int lit;
    };
    const Case cases[] = {
        { 0.0f, 0 },  { 0.001f, 0 },         { 0.0011f, 1 },          { fromDb (-7.0f), 18 },
        { 1.0f, 21 }, { fromDb (8.9f), 23 }, { fromDb (9.001f), 24 }, { 10.0f, 24 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (litSegments (c.meter), c.lit) << c.meter;

    // Yellow from -9 dB, red from 0 dB: at 0 dB the top lit segment is the first red one.
    EXPECT_EQ (LedScale::segmentColour (16), 0xFFB4D779u);
    EXPECT_EQ (LedScale::segmentColour (17), 0xFFE6CF67u);
    EXPECT_EQ (LedScale::segmentColour (20), 0xFFEE664Au);
}

TEST (EditorMeters, HoldMarkSitsOnItsLevel)
{
    EXPECT_FALSE (LedScale::showsHold (0.001f));
    EXPECT_TRUE (LedScale::showsHold (0.0011f));
    EXPECT_NEAR (LedScale::holdFractionFromTop (0.00101f), 1.0f, 0.01f); // just above -60 dB: the bottom
    EXPECT_FLOAT_EQ (LedScale::holdFractionFromTop (fromDb (12.0f)), 0.0f);
    EXPECT_FLOAT_EQ (LedScale::holdFractionFromTop (100.0f), 0.0f);
    EXPECT_NEAR (LedScale::holdFractionFromTop (1.0f), 12.0f / 72.0f, 1.0e-6f);
}

// A loud block shows at once; the held peak stays 18 ticks, then falls by 0.91 per
// tick; a louder block during the hold starts it again.
TEST (EditorMeters, FilterBankHoldAndFall)
{
    BandMeterState meter;
    advanceBandMeter (meter, 0.5f, false);
    EXPECT_FLOAT_EQ (meter.shown, 0.5f);
    EXPECT_FLOAT_EQ (meter.hold, 0.5f);

    for (int tick = 1; tick <= 18; ++tick)
    {
        advanceBandMeter (meter, 0.0f, false);
        EXPECT_FLOAT_EQ (meter.hold, 0.5f) << tick;
    }
    EXPECT_NEAR (meter.shown, 0.5f * std::pow (0.83f, 18.0f), 1.0e-6f);

    advanceBandMeter (meter, 0.0f, false);
    EXPECT_FLOAT_EQ (meter.hold, 0.5f * 0.91f);
    advanceBandMeter (meter, 0.0f, false);
    EXPECT_FLOAT_EQ (meter.hold, 0.5f * 0.91f * 0.91f);

    // Louder than the falling hold: a new hold of 18 ticks.
    advanceBandMeter (meter, 0.7f, false);
    EXPECT_FLOAT_EQ (meter.hold, 0.7f);
    for (int tick = 1; tick <= 18; ++tick)
        advanceBandMeter (meter, 0.0f, false);
    EXPECT_FLOAT_EQ (meter.hold, 0.7f);
    advanceBandMeter (meter, 0.0f, false);
    EXPECT_FLOAT_EQ (meter.hold, 0.7f * 0.91f);
}

// In spectral mode the level is shown as it is, and silence drops the hold at once.
TEST (EditorMeters, SpectralLevelsShowAsTheyAre)
{
    BandMeterState meter;
    advanceBandMeter (meter, 0.5f, true);
    advanceBandMeter (meter, 0.2f, true);
    EXPECT_FLOAT_EQ (meter.shown, 0.2f);
    EXPECT_FLOAT_EQ (meter.hold, 0.5f);

    advanceBandMeter (meter, 0.001f, true);
    EXPECT_FLOAT_EQ (meter.shown, 0.001f);
    EXPECT_FLOAT_EQ (meter.hold, 0.0f);
    EXPECT_EQ (meter.holdTicks, 0);
}

TEST (EditorMeters, OutputPeakFallsSmoothly)
{
    EXPECT_FLOAT_EQ (advanceOutputPeak (0.0f, 0.9f), 0.9f);
    EXPECT_FLOAT_EQ (advanceOutputPeak (0.9f, 0.1f), 0.9f * 0.83f);
    EXPECT_FLOAT_EQ (advanceOutputPeak (0.5f, 0.8f), 0.8f);
}
