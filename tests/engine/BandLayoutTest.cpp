/*
 * Checks band layouts, the band-pass pairs designed from band edges, and the pink-noise energy
 * such a pair lets through. Layouts are compared with tabulated frequencies and pushed against
 * their limits. Filters are judged by evaluating the response of the designed coefficients, so the
 * centre and bandwidth a design reports are tested against what it really does. The energy
 * integral is compared with a much finer sum over the same response.
 */
#include "engine/design/BandLayout.h"
#include "engine/design/BandPass.h"
#include "engine/design/BarkScale.h"
#include "engine/design/PinkResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace sibilo;

TEST (EngineBandLayout, SixteenBandsFrom100To10000HzAt48kHz)
{
    // The gaps between centres widen from 138.4 Hz at the bottom to 2507 Hz at the top. There is
    // one edge more than there are bands: band i lies between edges i and i + 1.
    const double centres[] = { 100,    238.4,  377.4,  535.2,  715.8,  924.6,  1168.8, 1458.1,
                               1806.4, 2233.7, 2770.4, 3464.6, 4397.6, 5718.2, 7493.0, 10000 };
    const double edges[] = { 34.6,   169.8,  305.8,  453.7,  622.4,  816.3,  1041.8, 1307.1, 1623.8,
                             2008.6, 2485.9, 3093.8, 3894.2, 4995.8, 6596.2, 8599.7, 11828.4 };

    const auto layout = computeBandLayout (16, 100.0, 10000.0, 48000.0);
    ASSERT_EQ (layout.count, 16);
    // The outer centres must equal the requested ends exactly, not just to the table's one
    // decimal.
    EXPECT_EQ (layout.centreHz[0], 100.0);
    EXPECT_EQ (layout.centreHz[15], 10000.0);
    // The table is rounded to 0.1 Hz, so a correct value can be 0.05 away; the extra 0.001 is
    // slack.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (layout.centreHz[(size_t) i], centres[i], 0.051) << "centre " << i;
    for (int i = 0; i <= 16; ++i)
        EXPECT_NEAR (layout.edgeHz[(size_t) i], edges[i], 0.051) << "edge " << i;
}

TEST (EngineBandLayout, OneBandBelowTwentyHzSitsAtTwentyWithTheEdgeFloor)
{
    // The start of 10 Hz is raised to 20. Half a Bark upwards reaches 64.9 Hz, but the same step
    // downwards would pass zero, so the lower edge stops at 0.1 Hz.
    const auto layout = computeBandLayout (1, 10.0, 5000.0, 48000.0);
    EXPECT_EQ (layout.centreHz[0], 20.0);
    EXPECT_NEAR (layout.edgeHz[0], 0.1, 1e-9);
    EXPECT_NEAR (layout.edgeHz[1], 64.9, 0.05);
    EXPECT_NEAR (barkFromHz (layout.edgeHz[1]), barkFromHz (20.0) + 0.5, 1e-9);

    // With a single band the end frequency has no influence on the upper edge.
    const auto otherEnd = computeBandLayout (1, 10.0, 100.0, 48000.0);
    EXPECT_EQ (otherEnd.edgeHz[1], layout.edgeHz[1]);
}

TEST (EngineBandLayout, SwappedStartAndEndGiveTheSameLayout)
{
    const auto a = computeBandLayout (16, 8000.0, 100.0, 48000.0);
    const auto b = computeBandLayout (16, 100.0, 8000.0, 48000.0);
    EXPECT_EQ (a.centreHz, b.centreHz);
    EXPECT_EQ (a.edgeHz, b.edgeHz);
}

TEST (EngineBandLayout, RangeIsPulledInsideTheRate)
{
    // The top limit is 0.45 of the rate: 0.45 * 8000 = 3600 Hz. A start of 3590 is then too close
    // to it and moves down to 3580, leaving 20 Hz between the ends.
    EXPECT_EQ (bandRange (16, 100.0, 10000.0, 8000.0).hiHz, 3600.0);
    const auto r = bandRange (16, 3590.0, 10000.0, 8000.0);
    EXPECT_EQ (r.hiHz, 3600.0);
    EXPECT_EQ (r.loHz, 3580.0);

    // Applying the rule twice changes nothing.
    const auto again = bandRange (16, r.loHz, r.hiHz, 8000.0);
    EXPECT_EQ (again.loHz, r.loHz);
    EXPECT_EQ (again.hiHz, r.hiHz);

    // Too many bands, too low a start and too high an end are all clamped in one call: 200 becomes
    // 128, 10 becomes 20 and 30000 becomes 21600 Hz. The last edge may pass the last centre but
    // not 0.495 of the rate.
    const auto layout = computeBandLayout (200, 10.0, 30000.0, 48000.0);
    EXPECT_EQ (layout.count, 128);
    EXPECT_EQ (layout.centreHz[0], 20.0);
    EXPECT_EQ (layout.centreHz[127], 0.45 * 48000.0);
    EXPECT_LE (layout.edgeHz[128], 0.495 * 48000.0 + 1e-6);
}

TEST (EngineBandPass, UnityGainAtTheReportedCentreForAnyDivisor)
{
    for (const double divisor : { 0.001, 0.5, 1.0, 1.5, 4.0, 64.0 })
        for (const auto& band :
             { std::pair { 900.0, 1100.0 }, std::pair { 40.0, 200.0 }, std::pair { 9000.0, 16000.0 } })
        {
            BandPassPair pair;
            designBandPass (pair, band.first, band.second, 48000.0, divisor, 0.0);
            // The gain is measured at the centre the design reports, which need not be the
            // arithmetic middle of the edges.
            const double omega = 2.0 * std::numbers::pi * pair.centreHz / 48000.0;
            EXPECT_NEAR (pairMagnitudeSquared (pair.coefficients, omega), 1.0, 1e-9)
                << "divisor " << divisor << " band " << band.first;
        }
}

TEST (EngineBandPass, ReportedCentreAndBandwidthMatchTheResponse)
{
    BandPassPair pair;
    // 800 * 1250 = 1000^2, so the requested centre is also the geometric mean of the edges.
    designBandPass (pair, 800.0, 1250.0, 48000.0, 1.0, 1000.0);
    EXPECT_NEAR (pair.centreHz, 1000.0, 1e-9);

    // The reported -3 dB edges really are at half power.
    const double c = pair.centreHz;
    // This is the full distance between the lower and upper half-power points, as the final
    // comparison shows.
    const double halfWidth = pair.bandwidthHz;
    const auto powerAt = [&pair] (double hz) {
        return pairMagnitudeSquared (pair.coefficients, 2.0 * std::numbers::pi * hz / 48000.0);
    };

    // Locate the upper half-power point by bisection and compare with the report.
    double lo = c, hi = 20000.0;
    for (int i = 0; i < 100; ++i)
        (powerAt (0.5 * (lo + hi)) > 0.5 ? lo : hi) = 0.5 * (lo + hi);
    // Below the centre the passband is at the upper end of the interval, so a power above one half
    // moves hi2 down instead of lo2 up.
    double lo2 = 1.0, hi2 = c;
    for (int i = 0; i < 100; ++i)
        (powerAt (0.5 * (lo2 + hi2)) > 0.5 ? hi2 : lo2) = 0.5 * (lo2 + hi2);
    EXPECT_NEAR (lo - lo2, halfWidth, 0.01);
}

TEST (EngineBandPass, LargerDivisorIsNarrower)
{
    BandPassPair reference, narrower;
    designBandPass (reference, 900.0, 1100.0, 48000.0, 1.0, 1000.0);
    designBandPass (narrower, 900.0, 1100.0, 48000.0, 1.5, 1000.0);
    EXPECT_LT (narrower.bandwidthHz, reference.bandwidthHz);

    // 1150 Hz lies outside the 900 to 1100 Hz band, where a narrower filter must let less through.
    const double offCentre = 2.0 * std::numbers::pi * 1150.0 / 48000.0;
    EXPECT_LT (pairMagnitudeSquared (narrower.coefficients, offCentre),
               pairMagnitudeSquared (reference.coefficients, offCentre));
}

TEST (EnginePinkEnergy, MatchesADirectIntegrationOfThePinkSpectrum)
{
    // The substitution f = a + b tan(theta) must integrate the same power as a plain
    // fine grid over 0..Nyquist.
    BandPassPair pair;
    designBandPass (pair, 900.0, 1100.0, 48000.0, 1.0, 1000.0);
    const double rate = 48000.0;

    double direct = 0.0;
    const int steps = 2000000;
    const double df = 0.5 * rate / steps;
    for (int i = 0; i < steps; ++i)
    {
        // Sampling the middle of each 0.012 Hz step keeps the sum off 0 Hz and Nyquist.
        const double f = (i + 0.5) * df;
        const double omega = 2.0 * std::numbers::pi * f / rate;
        direct += whiteNoiseDensity / rate * std::norm (pinkResponse (std::cos (omega), std::sin (omega)))
                  * pairMagnitudeSquared (pair.coefficients, omega) * df;
    }

    // The ratio makes the tolerance relative: 0.1 % with 512 as the last argument, 2 % with the
    // coarser 64.
    EXPECT_NEAR (pinkBandEnergy (rate, pair, 512) / direct, 1.0, 1e-3);
    EXPECT_NEAR (pinkBandEnergy (rate, pair, 64) / direct, 1.0, 2e-2);
}
