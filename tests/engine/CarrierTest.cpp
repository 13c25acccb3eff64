/*
 * Checks the engine's carriers in isolation: seeded pink noise, the band filter that shapes a
 * carrier at a given width setting, and the periodic waveforms with their type switches.
 * DesignedBand builds a pink table, a band design and a bank, in that order, and designWidth then
 * sets the filter for a width. The tests step the bank's left lanes one sample per call through
 * carrierNoise or renderCarrier, which also advance the ramps, fades and phase held in those
 * lanes. Expected values come from closed formulas, or from mean power over long runs with fixed
 * seeds.
 */
#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/CarrierStep.h"
#include "engine/carriers/NoiseSource.h"
#include "engine/design/BandLayout.h"
#include "engine/design/PinkResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace sibilo;

namespace
{
constexpr double rate = 48000.0;

// Band 0 of a carrier bank as a layout design leaves it, at the reference width; its
// left channel is `left`.
struct DesignedBand
{
    PinkSpectrumTable table;
    CarrierBandDesign design;
    std::unique_ptr<CarrierBank> bank = std::make_unique<CarrierBank>();
    // Must stay below `bank`: members are initialised in order of declaration, and this reference
    // binds to the object that `bank` already owns.
    CarrierLanes& left = bank->channel[0];

    DesignedBand (double lo, double hi, double centre)
    {
        // The table has to be filled first, because designBandWidth reads it for the install step
        // below.
        buildPinkSpectrum (table, rate);
        design = designCarrierBand (lo, hi, centre, rate, rate);
        // With 0.01 passed here, a later width change ramps over 480 samples, which is 0.01 s at
        // 48 kHz.
        installCarrierBand (*bank, 0, design, designBandWidth (design, table, referenceBandwidth), 0.01);
    }

    // With applyNow true the current values equal their targets on return. With false only the
    // targets change, and the following carrierNoise calls walk towards them.
    void designWidth (bool applyNow, double bandwidth) { designCarrierFilter (*bank, 0, table, applyNow, bandwidth); }
};

// One noise generator (band 0, left) seeded with one stream.
std::unique_ptr<CarrierLanes> noiseFrom (uint32_t seed, int band, int channel)
{
    auto lanes = std::make_unique<CarrierLanes>();
    // The band and channel only select the stream. It is stored in lane 0, so callers pass index 0
    // to nextPink whichever stream they asked for.
    lanes->noiseState[0] = noiseSeed (seed, band, channel);
    // The pink filter's memories start at zero, so the sequence depends on the seed alone and each
    // run repeats exactly.
    for (auto& memory : lanes->pink)
        memory[0] = 0.0;
    return lanes;
}

// The 22 bands have indexes 0 to 21. Band i lies between edges i and i + 1, so there are 23 edges.
BandLayout defaultLayout()
{
    return computeBandLayout (22, 140.0, 8000.0, rate);
}
} // namespace

TEST (EngineCarrierSeed, FixedSeedGivesTheKnownFirstStates)
{
    const auto bank = std::make_unique<CarrierBank>();
    reseedCarriers (*bank, 0x8C35A17Du);
    const uint32_t left = bank->channel[0].noiseState[0];
    const uint32_t right = bank->channel[1].noiseState[0];
    // EngineSettingsTest expects the same two states after a reset with the fixedSeedPink carrier,
    // so a change to the seed mixing shows up in both places.
    EXPECT_EQ (left, 0x7A1DBFFAu);
    EXPECT_EQ (right, 0x3D5F2BAFu);

    // Every band and channel gets its own stream; none is ever 0.
    EXPECT_NE (bank->channel[0].noiseState[1], left);
    EXPECT_NE (bank->channel[0].noiseState[1], right);
    // A zero input is mapped to 1, so a zero seed still gives a nonzero state.
    EXPECT_EQ (mixSeed (0u), 1u);
}

TEST (EngineCarrierSeed, PinkNoiseHasThePinkFiltersSpectrum)
{
    // Power of the generator's output in two octaves, compared with the pink response:
    // the slope is about -3 dB per octave.
    const auto n = noiseFrom (99u, 3, 1);
    BandPassPair low, high;
    designBandPass (low, 200.0, 400.0, rate, 1.0, 0.0);
    designBandPass (high, 3200.0, 6400.0, rate, 1.0, 0.0);
    double pLow = 0.0, pHigh = 0.0;
    // Two million samples are about 42 s at 48 kHz. A random signal's mean power needs a run this
    // long to come within 5 %, and the filters' start-up is lost in it.
    const int samples = 2000000;
    for (int i = 0; i < samples; ++i)
    {
        const double x = nextPink (*n, 0);
        const double a = low.process (x), b = high.process (x);
        pLow += a * a;
        pHigh += b * b;
    }
    pLow /= samples;
    pHigh /= samples;
    // pinkBandEnergy gives the expected mean power through the very same filter, so this checks
    // the absolute level, not just the slope between the octaves. The tolerance of 0.05 is about
    // 0.2 dB.
    EXPECT_NEAR (pLow / pinkBandEnergy (rate, low, 512), 1.0, 0.05);
    EXPECT_NEAR (pHigh / pinkBandEnergy (rate, high, 512), 1.0, 0.05);
}

TEST (EngineCarrierFilter, ReferenceWidthIsTheReferencePair)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[5], layout.edgeHz[6], layout.centreHz[5]);
    const auto& f = band.left;

    // Going to another width first shows that the return to 100 leaves no trace of it, which is
    // why exact equality is asked for below.
    band.designWidth (true, 37.0);
    band.designWidth (true, 100.0);
    EXPECT_EQ (carrierWidthDivisor (band.design, 100.0), 1.0);
    EXPECT_EQ (f.gainTarget[0], 1.0);
    EXPECT_EQ (f.gain[0], 1.0);
    EXPECT_EQ (f.openMixTarget[0], 0.0);
    const auto& reference = band.design.reference.coefficients;
    for (int s = 0; s < 2; ++s)
    {
        // Each section takes three consecutive entries in the order b0, a1, a2: section 0 uses 0
        // to 2 and section 1 uses 3 to 5.
        EXPECT_EQ (f.target[3 * s][0], reference.section[s].b0);
        EXPECT_EQ (f.target[3 * s + 1][0], reference.section[s].a1);
        EXPECT_EQ (f.target[3 * s + 2][0], reference.section[s].a2);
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
            const auto width = designCarrierWidth (band.design, band.table, 0.0);
            // Q is centre over bandwidth, so a Q of at least 16 means a bandwidth of at most
            // centre / 16: 100 Hz for a centre of 1600 Hz. The factor just above 1 leaves room for
            // rounding.
            EXPECT_LE (width.target.bandwidthHz, band.design.reference.centreHz / 16.0 * 1.000001)
                << count << " bands, band " << i;
            // This second bound is the stricter one once the reference's own Q exceeds 2. A
            // reference with a Q of 10, for example, has to reach 80.
            EXPECT_LE (width.target.bandwidthHz, band.design.reference.bandwidthHz / 8.0 * 1.000001);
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
    // Below 100 the expected exponent is -0.03 per step, so 50 gives -1.5 and 90 gives -0.3. From
    // 190 to 200 the open share rises as (x - 190) / 10, so 195 gives 0.5.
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
        const auto width = designCarrierWidth (band.design, band.table, c.x);
        if (c.widthOverReference > 0.0)
        {
            EXPECT_NEAR (width.target.bandwidthHz / band.design.reference.bandwidthHz, c.widthOverReference, 1e-6)
                << c.x;
        }
        EXPECT_EQ (width.openMixTarget, c.openShare) << c.x;
        band.designWidth (true, c.x);
        EXPECT_EQ (band.left.openMixTarget[0], c.openShare) << c.x;
        if (c.x > 100.0)
        {
            // The divisor halves with every 10 steps above 100: 150 gives 1/32 and 200 gives
            // 1/1024.
            EXPECT_DOUBLE_EQ (carrierWidthDivisor (band.design, c.x), std::exp2 (-(c.x - 100.0) / 10.0));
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
        // Applied at once, so that no ramp from the installed width gets into the measured power.
        band.designWidth (true, x);
        // Each width gets the same noise stream, so differences between the results come from the
        // filter and its gain alone.
        const auto n = noiseFrom (7u, 0, 1);
        double power = 0.0;
        const int samples = 1500000;
        for (int i = 0; i < samples; ++i)
        {
            const double y = carrierNoise (band.left, 0, nextPink (*n, 0));
            power += y * y;
        }
        // The tolerance is wider than in the spectrum test because the power of a narrow band of
        // noise averages out more slowly. 0.08 is about 0.33 dB.
        EXPECT_NEAR (power / samples / band.design.referenceEnergy, 1.0, 0.08) << "width " << x;
    }
}

TEST (EngineCarrierFilter, ChangesRampLinearlyOverTenMilliseconds)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[3], layout.edgeHz[4], layout.centreHz[3]);
    auto& f = band.left;
    // Settles at the reference width first, so the open mix starts the ramp at exactly 0.
    band.designWidth (true, 100.0);

    band.designWidth (false, 195.0);
    ASSERT_EQ (f.rampLeft[0], 480);
    // The starting values are copied before the first carrierNoise call, since each call moves the
    // current ones a step further.
    const double startGain = f.gain[0];
    const double startA1 = f.current[1][0]; // a1 of section 0

    for (int i = 1; i <= 480; ++i)
    {
        carrierNoise (f, 0, 0.0);
        const double t = i / 480.0;
        // Width 195 has an open share of 0.5, so halfway through, at sample 240, the mix is 0.25.
        ASSERT_NEAR (f.openMix[0], 0.5 * t, 1e-12) << i;
        ASSERT_NEAR (f.gain[0], startGain + (f.gainTarget[0] - startGain) * t, 1e-9) << i;
        ASSERT_NEAR (f.current[1][0], startA1 + (f.target[1][0] - startA1) * t, 1e-9);
    }
    EXPECT_EQ (f.rampLeft[0], 0);
    // Adding up 480 steps leaves rounding errors, hence the tolerances above. The end of the ramp
    // must still land on the target exactly.
    EXPECT_EQ (f.gain[0], f.gainTarget[0]);
    EXPECT_EQ (f.openMix[0], 0.5);

    // The right channel follows the left one's design, ramping from its own values.
    auto& right = band.bank->channel[1];
    right.gain[0] = 0.75;
    band.designWidth (false, 20.0);
    EXPECT_EQ (band.bank->bandwidth[0], 20.0);
    EXPECT_EQ (right.rampLeft[0], 480);
    EXPECT_EQ (right.gainTarget[0], f.gainTarget[0]);
    // No sample has been rendered since the design, so the gain still has its own starting value
    // although its target is already the left one's.
    EXPECT_EQ (right.gain[0], 0.75);
}

TEST (EngineCarrierFilter, SineIgnoresTheBandwidthSetting)
{
    EXPECT_EQ (carrierWidthFor (CarrierType::sine, 0.0f), 100.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::sine, 200.0f), 100.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::pinkNoise, 42.5f), 42.5);
    EXPECT_EQ (carrierWidthFor (CarrierType::square, 250.0f), 200.0);
    EXPECT_EQ (carrierWidthFor (CarrierType::square, -3.0f), 0.0);
    // NaN fails every comparison, so clamping to 0 to 200 is not enough to catch it. It gets the
    // reference width instead.
    EXPECT_EQ (carrierWidthFor (CarrierType::pinkNoise, std::numeric_limits<float>::quiet_NaN()), 100.0);
}

TEST (EngineCarrierWaveform, PeriodicTypesHaveUnitRms)
{
    for (int type = 2; type <= 6; ++type)
    {
        // One cycle is exactly 997 samples, so the 20 cycles below are whole and no partial cycle
        // biases the mean.
        const double increment = 1.0 / 997.0; // a band centre near 48 Hz at 48 kHz
        double phase = 0.0;
        double sum = 0.0;
        const int samples = 997 * 20;
        for (int i = 0; i < samples; ++i)
        {
            const double v = waveformSample (phase, increment, (CarrierType) type, 0.0);
            sum += v * v;
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
        }
        EXPECT_NEAR (std::sqrt (sum / samples), 1.0, 0.01) << "type " << type;
    }
}

TEST (EngineCarrierWaveform, CorrectionsRemoveTheSteps)
{
    // Band-limited square and sawtooth: the polyBLEP correction halves the jump at the
    // discontinuity; the triangle's corner correction keeps its peak below the ideal.
    const double dt = 0.05;
    EXPECT_NEAR (waveformSample (0.0, dt, (CarrierType) 4, 0.0), 1.0 + (-1.0) - 0.0, 1e-12); // P(0) = -1 pulls +1 to 0
    // A sawtooth between -1 and 1 has an RMS of 1/sqrt(3), hence the factor sqrt(3) for unit RMS.
    EXPECT_NEAR (waveformSample (0.0, dt, (CarrierType) 5, 0.0), (-1.0 + 1.0) * std::sqrt (3.0), 1e-12);
    EXPECT_NEAR (waveformSample (0.5, dt, (CarrierType) 4, 0.0), 0.0, 1e-12);
    EXPECT_LT (waveformSample (0.5, dt, (CarrierType) 3, 0.0), std::sqrt (3.0));
    // Phase 0.25 is five increments from either edge, outside the reach of the corrections, so the
    // plain waveform values must come back.
    EXPECT_NEAR (waveformSample (0.25, dt, (CarrierType) 4, 0.0), 1.0, 1e-12);
    EXPECT_NEAR (waveformSample (0.25, dt, (CarrierType) 3, 0.0), 0.0, 1e-12);
}

TEST (EngineCarrierWaveform, HalfSineAboveAQuarterOfTheRateHasNoHarmonics)
{
    // The lowest harmonic of a half-wave-rectified sine above its fundamental is the second. At an
    // increment of 0.25 it would already sit at half the sample rate, so just the fundamental of
    // amplitude 0.5 remains.
    for (const double increment : { 0.25, 0.3, 0.45 })
        for (const double phase : { 0.0, 0.1, 0.37, 0.5, 0.8 })
            EXPECT_DOUBLE_EQ (waveformSample (phase, increment, (CarrierType) 6, 0.0),
                              0.5 * std::sin (2.0 * std::numbers::pi * phase) / 0.3855889214664527);

    // Below a quarter of the rate the harmonics are there: the waveform approaches a
    // half-wave-rectified sine without its mean. At phase 0.75 (the rectified half) the
    // ideal value is -mean.
    EXPECT_NEAR (waveformSample (0.75, 0.0005, (CarrierType) 6, 0.0) * 0.3855889214664527, -1.0 / std::numbers::pi,
                 2e-3);
}

TEST (EngineCarrierWaveform, TypeSwitchCrossfadesOverNinetySixSamples)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[6], layout.edgeHz[7], layout.centreHz[6]);
    band.designWidth (true, 200.0); // fully open: waveforms pass unfiltered
    resetCarriers (*band.bank, (CarrierType) 4);
    auto& o = band.left;
    o.increment[0] = 0.01;

    // Square to sawtooth: the output is the linear mix of both waveforms.
    for (int i = 0; i < 40; ++i)
    {
        // Both expected waveforms are read before renderCarrier, because that call advances the
        // phase.
        const double square = waveformSample (o.phase[0], o.increment[0], (CarrierType) 4, 0.0);
        const double saw = waveformSample (o.phase[0], o.increment[0], (CarrierType) 5, 0.0);
        const double fade = i / 96.0;
        ASSERT_NEAR (renderCarrier (o, 0, (CarrierType) 5, 0.0), saw * fade + square * (1.0 - fade), 1e-12) << i;
    }

    // A second switch mid-fade starts a new fade from the sawtooth.
    for (int i = 0; i < 120; ++i)
    {
        const double saw = waveformSample (o.phase[0], o.increment[0], (CarrierType) 5, 0.0);
        const double triangle = waveformSample (o.phase[0], o.increment[0], (CarrierType) 3, 0.0);
        // The fade counts from 0 again although the first one had only run 40 samples. It is
        // complete at sample 96, and the last 24 samples are pure triangle.
        const double fade = std::min (i / 96.0, 1.0);
        ASSERT_NEAR (renderCarrier (o, 0, (CarrierType) 3, 0.0), triangle * fade + saw * (1.0 - fade), 1e-12) << i;
    }
    EXPECT_EQ (o.fade[0], 1.0);
    // The previous type is kept after its fade has ended.
    EXPECT_EQ (o.previousType[0], CarrierType::sawtooth);
}

TEST (EngineCarrierWaveform, PhaseRunsWhateverTheType)
{
    const auto layout = defaultLayout();
    DesignedBand band (layout.edgeHz[6], layout.edgeHz[7], layout.centreHz[6]);
    resetCarriers (*band.bank, (CarrierType) 0);
    auto& o = band.left;
    o.increment[0] = 0.013;
    // The phase has to advance even though type 0 does not read it, so a later switch to a
    // periodic type finds it running.
    for (int i = 0; i < 1000; ++i)
        renderCarrier (o, 0, (CarrierType) 0, 0.25);
    EXPECT_NEAR (o.phase[0], std::fmod (1000 * 0.013, 1.0), 1e-9);

    // A band above 0.45 x rate oscillates at 0.45 x rate.
    EXPECT_EQ (oscillatorIncrement (30000.0, rate), 0.45);
    // The floor keeps the phase moving even for 0 Hz: 1e-7 cycles per sample is 0.0048 Hz at 48
    // kHz.
    EXPECT_EQ (oscillatorIncrement (0.0, rate), 1e-7);
}
