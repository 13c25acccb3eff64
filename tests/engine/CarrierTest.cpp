#include "engine/carriers/CarrierOscillator.h"
#include "engine/carriers/NoiseSource.h"
#include "engine/design/BandLayout.h"
#include "engine/design/PinkResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace sibilo;

namespace
{
constexpr double rate = 48000.0;

// A band's left carrier filter as a layout design leaves it, at the reference width.
struct DesignedBand
{
    PinkSpectrumTable table;
    CarrierFilter filter;

    DesignedBand (double lo, double hi, double centre)
    {
        buildPinkSpectrum (table, rate);
        designBandPass (filter.reference, lo, hi, rate, 1.0, centre);
        filter.fcRef = filter.reference.centreHz;
        filter.bwRef = filter.reference.bandwidthHz;
        initialiseCarrierFilter (filter, lo, hi, rate, centre, pinkBandEnergy (rate, filter.reference, 512));
    }
};

BandLayout defaultLayout()
{
    return computeBandLayout (22, 140.0, 8000.0, rate);
}
} // namespace

TEST (EngineCarrierSeed, FixedSeedGivesTheKnownFirstStates)
{
    NoiseSource left, right;
    seedNoisePair (left, right, 0x8C35A17Du, 0);
    EXPECT_EQ (left.state, 0x7A1DBFFAu);
    EXPECT_EQ (right.state, 0x3D5F2BAFu);

    // Every band and channel gets its own stream; none is ever 0.
    NoiseSource l2, r2;
    seedNoisePair (l2, r2, 0x8C35A17Du, 1);
    EXPECT_NE (l2.state, left.state);
    EXPECT_NE (l2.state, right.state);
    EXPECT_EQ (mixSeed (0u), 1u);
}

TEST (EngineCarrierSeed, PinkNoiseHasThePinkFiltersSpectrum)
{
    // Power of the generator's output in two octaves, compared with the pink response:
    // the slope is about -3 dB per octave.
    NoiseSource n;
    seedNoisePair (n, n, 99u, 3);
    BandPassPair low, high;
    designBandPass (low, 200.0, 400.0, rate, 1.0, 0.0);
    designBandPass (high, 3200.0, 6400.0, rate, 1.0, 0.0);
    double pLow = 0.0, pHigh = 0.0;
    const int samples = 2000000;
    for (int i = 0; i < samples; ++i)
    {
        const double x = nextPink (n);
        const double a = low.process (x), b = high.process (x);
        pLow += a * a;
        pHigh += b * b;
    }
    pLow /= samples;
    pHigh /= samples;
    EXPECT_NEAR (pLow / pinkBandEnergy (rate, low, 512), 1.0, 0.05);
    EXPECT_NEAR (pHigh / pinkBandEnergy (rate, high, 512), 1.0, 0.05);
}

TEST (EngineCarrierFilter, ReferenceWidthIsTheReferencePair)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[5], layout.edgeHz[6], layout.centreHz[5]);
    auto& f = band.filter;

    designCarrierFilter (f, band.table, true, 37.0);
    designCarrierFilter (f, band.table, true, 100.0);
    EXPECT_EQ (carrierWidthDivisor (f, 100.0), 1.0);
    EXPECT_EQ (f.gainTarget, 1.0);
    EXPECT_EQ (f.gain, 1.0);
    EXPECT_EQ (f.openMixTarget, 0.0);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ (f.target.coefficients.section[s].b0, f.reference.coefficients.section[s].b0);
        EXPECT_EQ (f.target.coefficients.section[s].a1, f.reference.coefficients.section[s].a1);
        EXPECT_EQ (f.target.coefficients.section[s].a2, f.reference.coefficients.section[s].a2);
    }
}

TEST (EngineCarrierFilter, NarrowestSettingGivesAQOfAtLeastSixteenInEveryBand)
{
    for (const int count : { 1, 8, 22, 128 })
    {
        const auto layout = computeBandLayout (count, 140.0, 8000.0, rate);
        for (int i = 0; i < count; ++i)
        {
            DesignedBand band (layout.edgeHz[(size_t) i], layout.edgeHz[(size_t) i + 1], layout.centreHz[(size_t) i]);
            designCarrierFilter (band.filter, band.table, true, 0.0);
            EXPECT_LE (band.filter.target.bandwidthHz, band.filter.fcRef / 16.0 * 1.000001)
                << count << " bands, band " << i;
            EXPECT_LE (band.filter.target.bandwidthHz, band.filter.bwRef / 8.0 * 1.000001);
        }
    }
}

TEST (EngineCarrierFilter, WidthSettingsTable)
{
    const auto layout = defaultLayout();
    struct Case
    {
        double x;
        double widthOverReference; // of the -3 dB bandwidth; 0 = not checked
        double openShare;
    };
    const Case cases[] = {
        { 50.0, std::exp2 (-1.5), 0.0 },
        { 90.0, std::exp2 (-0.3), 0.0 },
        { 150.0, 0.0, 0.0 },
        { 190.0, 0.0, 0.0 },
        { 195.0, 0.0, 0.5 },
        { 200.0, 0.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        DesignedBand band (layout.edgeHz[10], layout.edgeHz[11], layout.centreHz[10]);
        designCarrierFilter (band.filter, band.table, true, c.x);
        const auto& f = band.filter;
        if (c.widthOverReference > 0.0)
        {
            EXPECT_NEAR (f.target.bandwidthHz / f.bwRef, c.widthOverReference, 1e-6) << c.x;
        }
        EXPECT_EQ (f.openMixTarget, c.openShare) << c.x;
        if (c.x > 100.0)
        {
            EXPECT_DOUBLE_EQ (carrierWidthDivisor (f, c.x), std::exp2 (-(c.x - 100.0) / 10.0));
        }
    }
}

TEST (EngineCarrierFilter, GainKeepsThePinkPowerOfTheReference)
{
    // Measured: pink noise through the carrier filter has the reference pair's power at
    // every width, including fully open.
    const auto layout = defaultLayout();
    for (const double x : { 0.0, 30.0, 100.0, 160.0, 200.0 })
    {
        DesignedBand band (layout.edgeHz[8], layout.edgeHz[9], layout.centreHz[8]);
        designCarrierFilter (band.filter, band.table, true, x);
        NoiseSource n;
        seedNoisePair (n, n, 7u, 0);
        double power = 0.0;
        const int samples = 1500000;
        for (int i = 0; i < samples; ++i)
        {
            const double y = carrierNoise (band.filter, nextPink (n));
            power += y * y;
        }
        EXPECT_NEAR (power / samples / band.filter.referenceEnergy, 1.0, 0.08) << "width " << x;
    }
}

TEST (EngineCarrierFilter, ChangesRampLinearlyOverTenMilliseconds)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[3], layout.edgeHz[4], layout.centreHz[3]);
    auto& f = band.filter;
    designCarrierFilter (f, band.table, true, 100.0);

    designCarrierFilter (f, band.table, false, 195.0);
    ASSERT_EQ (f.rampLeft, 480);
    const double startGain = f.gain;
    const double startA1 = f.current.section[0].a1;

    for (int i = 1; i <= 480; ++i)
    {
        carrierNoise (f, 0.0);
        const double t = i / 480.0;
        ASSERT_NEAR (f.openMix, 0.5 * t, 1e-12) << i;
        ASSERT_NEAR (f.gain, startGain + (f.gainTarget - startGain) * t, 1e-9) << i;
        ASSERT_NEAR (f.current.section[0].a1, startA1 + (f.target.coefficients.section[0].a1 - startA1) * t, 1e-9);
    }
    EXPECT_EQ (f.rampLeft, 0);
    EXPECT_EQ (f.gain, f.gainTarget);
    EXPECT_EQ (f.openMix, 0.5);

    // The right channel follows the left one's design, ramping from its own values.
    CarrierFilter right = band.filter;
    right.gain = 0.75;
    designCarrierFilter (f, band.table, false, 20.0);
    mirrorCarrierFilter (f, right, false);
    EXPECT_EQ (right.bandwidth, 20.0);
    EXPECT_EQ (right.rampLeft, 480);
    EXPECT_EQ (right.gainTarget, f.gainTarget);
    EXPECT_EQ (right.gain, 0.75);
}

TEST (EngineCarrierFilter, SineIgnoresTheBandwidthSetting)
{
    EXPECT_EQ (carrierWidthFor (CarrierType::sine, 0.0f), 100.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::sine, 200.0f), 100.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::pinkNoise, 42.5f), 42.5);
    EXPECT_EQ (carrierWidthFor (CarrierType::square, 250.0f), 200.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::square, -3.0f), 0.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::pinkNoise, std::numeric_limits<float>::quiet_NaN()), 100.0);
}

TEST (EngineCarrierWaveform, PeriodicTypesHaveUnitRms)
{
    for (int type = 2; type <= 6; ++type)
    {
        CarrierOscillator o;
        o.increment = 1.0 / 997.0; // a band centre near 48 Hz at 48 kHz
        double sum = 0.0;
        const int samples = 997 * 20;
        for (int i = 0; i < samples; ++i)
        {
            const double v = waveformSample (o, (CarrierType) type, 0.0);
            sum += v * v;
            o.phase += o.increment;
            if (o.phase >= 1.0)
                o.phase -= 1.0;
        }
        EXPECT_NEAR (std::sqrt (sum / samples), 1.0, 0.01) << "type " << type;
    }
}

TEST (EngineCarrierWaveform, CorrectionsRemoveTheSteps)
{
    // Band-limited square and sawtooth: the polyBLEP correction halves the jump at the
    // discontinuity; the triangle's corner correction keeps its peak below the ideal.
    CarrierOscillator o;
    o.increment = 0.05;
    o.phase = 0.0;
    EXPECT_NEAR (waveformSample (o, (CarrierType) 4, 0.0), 1.0 + (-1.0) - 0.0, 1e-12); // P(0) = -1 pulls +1 to 0
    EXPECT_NEAR (waveformSample (o, (CarrierType) 5, 0.0), (-1.0 + 1.0) * std::sqrt (3.0), 1e-12);
    o.phase = 0.5;
    EXPECT_NEAR (waveformSample (o, (CarrierType) 4, 0.0), 0.0, 1e-12);
    EXPECT_LT (waveformSample (o, (CarrierType) 3, 0.0), std::sqrt (3.0));
    o.phase = 0.25;
    EXPECT_NEAR (waveformSample (o, (CarrierType) 4, 0.0), 1.0, 1e-12);
    EXPECT_NEAR (waveformSample (o, (CarrierType) 3, 0.0), 0.0, 1e-12);
}

TEST (EngineCarrierWaveform, HalfSineAboveAQuarterOfTheRateHasNoHarmonics)
{
    for (const double increment : { 0.25, 0.3, 0.45 })
    {
        CarrierOscillator o;
        o.increment = increment;
        for (const double phase : { 0.0, 0.1, 0.37, 0.5, 0.8 })
        {
            o.phase = phase;
            EXPECT_DOUBLE_EQ (waveformSample (o, (CarrierType) 6, 0.0),
                              0.5 * std::sin (2.0 * std::numbers::pi * phase) / 0.3855889214664527);
        }
    }

    // Below a quarter of the rate the harmonics are there: the waveform approaches a
    // half-wave-rectified sine without its mean.
    CarrierOscillator o;
    o.increment = 0.0005;
    o.phase = 0.75; // the rectified half: the ideal value is -mean
    EXPECT_NEAR (waveformSample (o, (CarrierType) 6, 0.0) * 0.3855889214664527, -1.0 / std::numbers::pi, 2e-3);
}

TEST (EngineCarrierWaveform, TypeSwitchCrossfadesOverNinetySixSamples)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[6], layout.edgeHz[7], layout.centreHz[6]);
    designCarrierFilter (band.filter, band.table, true, 200.0); // fully open: waveforms pass unfiltered

    CarrierOscillator o;
    o.increment = 0.01;
    resetCarrierState (band.filter, o, (CarrierType) 4);

    // Square to sawtooth: the output is the linear mix of both waveforms.
    for (int i = 0; i < 40; ++i)
    {
        const auto probe = o;
        const double square = waveformSample (probe, (CarrierType) 4, 0.0);
        const double saw = waveformSample (probe, (CarrierType) 5, 0.0);
        const double fade = i / 96.0;
        ASSERT_NEAR (renderCarrier (o, (CarrierType) 5, band.filter, 0.0), saw * fade + square * (1.0 - fade), 1e-12)
            << i;
    }

    // A second switch mid-fade starts a new fade from the sawtooth.
    for (int i = 0; i < 120; ++i)
    {
        const auto probe = o;
        const double saw = waveformSample (probe, (CarrierType) 5, 0.0);
        const double triangle = waveformSample (probe, (CarrierType) 3, 0.0);
        const double fade = std::min (i / 96.0, 1.0);
        ASSERT_NEAR (renderCarrier (o, (CarrierType) 3, band.filter, 0.0), triangle * fade + saw * (1.0 - fade), 1e-12)
            << i;
    }
    EXPECT_EQ (o.fade, 1.0);
    EXPECT_EQ (o.previousType, CarrierType::sawtooth);
}

TEST (EngineCarrierWaveform, PhaseRunsWhateverTheType)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[6], layout.edgeHz[7], layout.centreHz[6]);
    CarrierOscillator o;
    o.increment = 0.013;
    resetCarrierState (band.filter, o, (CarrierType) 0);
    for (int i = 0; i < 1000; ++i)
        renderCarrier (o, (CarrierType) 0, band.filter, 0.25);
    EXPECT_NEAR (o.phase, std::fmod (1000 * 0.013, 1.0), 1e-9);

    // A band above 0.45 x rate oscillates at 0.45 x rate.
    EXPECT_EQ (oscillatorIncrement (30000.0, rate), 0.45);
    EXPECT_EQ (oscillatorIncrement (0.0, rate), 1e-7);
}
