#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/CarrierStep.h"
#include "engine/simd/KernelSet.h"
#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr int blockSize = 512;
constexpr int blocks = 48;

// A change of settings before a given block.
struct Change
{
    int block;
    std::function<void (EngineSettings&)> apply;
};

struct KernelCase
{
    const char* name;
    double hostRate;
    std::function<void (EngineSettings&)> setup;
    std::vector<Change> changes;

    // The case plays "Sine" or "Half sine (DC-free)", which the kernels make within
    // 1e-13 of the per-sample code instead of bit for bit (see the next test): a float
    // output may then round to the neighbouring float.
    bool phasorCarriers = false;
};

struct Rendered
{
    std::vector<float> left, right;
    std::vector<float> meters; // every block's 128 band meters
};

// Renders a stereo signal through a fixed-seed pipeline with the given band kernels
// (none: the straightforward per-sample code), applying the case's changes.
Rendered render (const KernelCase& c, const KernelSet* kernels)
{
    PipelineRig rig;
    rig.host.settings.carrier = CarrierType::fixedSeedPink;
    c.setup (rig.host.settings);
    rig.pipeline.setKernels (kernels);
    rig.prepare (c.hostRate);

    const int samples = blockSize * blocks;
    const auto speech = speechLike (c.hostRate, samples);
    const auto noise = whiteNoise (samples, 0.2, 99u);
    Rendered out;
    for (int b = 0; b < blocks; ++b)
    {
        for (const auto& change : c.changes)
            if (change.block == b)
                change.apply (rig.host.settings);

        std::vector<float> l (speech.begin() + b * blockSize, speech.begin() + (b + 1) * blockSize);
        std::vector<float> r (noise.begin() + b * blockSize, noise.begin() + (b + 1) * blockSize);
        if (b >= blocks - 4)
            std::fill (l.begin(), l.end(), 0.0f), std::fill (r.begin(), r.end(), 0.0f); // the flushes to silence
        rig.process (l, r);
        out.left.insert (out.left.end(), l.begin(), l.end());
        out.right.insert (out.right.end(), r.begin(), r.end());
        for (const auto& m : rig.published.bandMeter)
            out.meters.push_back (m.load());
    }
    return out;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Every sample the same float or the neighbouring one.
bool withinOneStep (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && std::nextafter (a[i], b[i]) != b[i])
            return false;
    return true;
}

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int) i;
    return -1;
}

Change carrierAt (int block, CarrierType type)
{
    return { block, [type] (EngineSettings& s) { s.carrier = type; } };
}

Change bandsAt (int block, int count)
{
    return { block, [count] (EngineSettings& s) { s.bandCount = count; } };
}

Change widthAt (int block, float carrierBandwidth)
{
    return { block, [carrierBandwidth] (EngineSettings& s) { s.carrierBandwidth = carrierBandwidth; } };
}

Change gainsAt (int block)
{
    return { block, [] (EngineSettings& s) {
                for (int b = 0; b < maxBands; ++b)
                    s.bandGainDb[(size_t) b] = (float) (b % 7) * -4.0f;
                s.bandGainDb[3] = -60.0f;
            } };
}

const std::vector<KernelCase>& cases()
{
    const auto spectral = [] (EngineSettings& s) { s.spectralMode = true; };
    static const std::vector<KernelCase> table {
        // Carrier switches mid-stream (crossfades), band gains gliding, the width ramping.
        { "filter bank, 22 bands, every carrier",
          48000.0,
          [] (EngineSettings&) {},
          { carrierAt (4, CarrierType::sine), carrierAt (8, CarrierType::triangle), carrierAt (12, CarrierType::square),
            carrierAt (16, CarrierType::sawtooth), carrierAt (20, CarrierType::halfSine),
            carrierAt (24, CarrierType::pinkNoise), gainsAt (26), widthAt (28, 30.0f), widthAt (32, 196.0f) },
          true },
        // Band-count changes crossfade the banks and leave bands at other points of
        // a type crossfade (groups that run band by band).
        { "filter bank, band counts 5, 128, 37",
          48000.0,
          [] (EngineSettings& s) { s.bandCount = 5; },
          { carrierAt (3, CarrierType::sawtooth), bandsAt (6, 128), carrierAt (7, CarrierType::square),
            bandsAt (10, 37), carrierAt (11, CarrierType::pinkNoise), widthAt (14, 0.0f), bandsAt (15, 128) } },
        { "filter bank at 8000 Hz, 128 bands",
          48000.0,
          [] (EngineSettings& s) {
              s.bandCount = 128;
              s.requestedRateHz = 8000.0f;
          },
          { carrierAt (10, CarrierType::triangle), gainsAt (20) } },
        { "filter bank at 44.1 kHz, 64 bands, wide carriers",
          44100.0,
          [] (EngineSettings& s) {
              s.bandCount = 64;
              s.carrierBandwidth = 200.0f;
              s.outputWidth = 0.2f;
          },
          { carrierAt (5, CarrierType::sawtooth), widthAt (9, 150.0f) } },
        { "spectral, 22 bands, every carrier",
          48000.0,
          spectral,
          { carrierAt (4, CarrierType::square), carrierAt (9, CarrierType::halfSine), carrierAt (14, CarrierType::sine),
            gainsAt (18), widthAt (20, 12.0f), carrierAt (24, CarrierType::pinkNoise) },
          true },
        // Every band of a full bank playing the periodic carriers the kernels share
        // between the channels, through width ramps and a band-count change.
        { "filter bank, 128 bands, sine and half sine",
          48000.0,
          [] (EngineSettings& s) {
              s.bandCount = 128;
              s.carrier = CarrierType::sine;
          },
          { widthAt (6, 150.0f), carrierAt (12, CarrierType::halfSine), widthAt (20, 20.0f), bandsAt (30, 100) },
          true },
        { "spectral, 128 bands, half sine and sawtooth",
          48000.0,
          [] (EngineSettings& s) {
              s.spectralMode = true;
              s.bandCount = 128;
              s.carrier = CarrierType::halfSine;
          },
          { widthAt (8, 60.0f), carrierAt (24, CarrierType::sawtooth) },
          true },
        { "spectral, 128 narrow bands, 128 Fast",
          48000.0,
          [] (EngineSettings& s) {
              s.spectralMode = true;
              s.bandCount = 128;
              s.startHz = 100.0f;
              s.endHz = 200.0f;
              s.fftOrder = 7;
          },
          { carrierAt (6, CarrierType::triangle), bandsAt (12, 61) } },
        // Chunks of 117 or 118 samples: tap-line batches shorter than the wavefront.
        { "spectral at 22050 Hz, 4096, 40 bands",
          48000.0,
          [] (EngineSettings& s) {
              s.spectralMode = true;
              s.bandCount = 40;
              s.requestedRateHz = 22050.0f;
              s.fftOrder = 12;
          },
          { carrierAt (10, CarrierType::sawtooth) } },
    };
    return table;
}
} // namespace

// Every band kernel this processor runs gives exactly the output and the meters of
// the straightforward per-sample code (to the neighbouring float where a case plays
// the carriers made from a phasor).
TEST (EngineBandKernels, MatchTheReferenceBitForBit)
{
    const KernelSet* available[8] {};
    const int count = std::min (availableKernelSets (available, 8), 8);
    ASSERT_GE (count, 1);

    for (const auto& c : cases())
    {
        const auto reference = render (c, nullptr);
        for (int k = 0; k < count; ++k)
        {
            const auto fast = render (c, available[k]);
            if (c.phasorCarriers)
            {
                EXPECT_TRUE (withinOneStep (fast.left, reference.left)) << c.name << ", " << available[k]->name;
                EXPECT_TRUE (withinOneStep (fast.right, reference.right)) << c.name << ", " << available[k]->name;
                EXPECT_TRUE (withinOneStep (fast.meters, reference.meters)) << c.name << ", " << available[k]->name;
                int differing = 0;
                for (size_t i = 0; i < fast.left.size(); ++i)
                    differing += (fast.left[i] != reference.left[i]) + (fast.right[i] != reference.right[i]);
                std::printf ("%s, %s: %d of %zu output samples on the neighbouring float\n", c.name, available[k]->name,
                             differing, 2 * fast.left.size());
                continue;
            }
            EXPECT_TRUE (sameBits (fast.left, reference.left))
                << c.name << ", " << available[k]->name << ": left differs from sample "
                << firstDifference (fast.left, reference.left);
            EXPECT_TRUE (sameBits (fast.right, reference.right))
                << c.name << ", " << available[k]->name << ": right differs from sample "
                << firstDifference (fast.right, reference.right);
            EXPECT_TRUE (sameBits (fast.meters, reference.meters))
                << c.name << ", " << available[k]->name << ": meters";
        }
    }
}

// The narrow bands' direct transform points of every kernel set are the dot products of
// the frame with stored float kernels e^(j theta n), generated by repeated complex
// multiplication in double, summed tap by tap.
TEST (EngineBandKernels, NarrowBandPointsAreTheStoredKernelDotProducts)
{
    constexpr int taps = 300;
    constexpr int points = 13; // not a multiple of a vector: the last vector is partly unused
    std::vector<float> frame[2] = { whiteNoise (taps, 0.7, 3u), whiteNoise (taps, 0.7, 4u) };
    std::vector<double> cosines (16), sines (16);
    for (int p = 0; p < points; ++p)
    {
        const double theta = 0.003 + 0.0371 * p;
        cosines[(size_t) p] = std::cos (theta);
        sines[(size_t) p] = std::sin (theta);
    }

    // The straightforward form: a stored kernel per point, then the dot products.
    std::vector<double> real[2], imaginary[2];
    for (int p = 0; p < points; ++p)
    {
        const std::complex<double> rotation (cosines[(size_t) p], sines[(size_t) p]);
        std::complex<double> z (1.0, 0.0);
        std::vector<float> re (taps), im (taps);
        for (int n = 0; n < taps; ++n)
        {
            re[(size_t) n] = (float) z.real();
            im[(size_t) n] = (float) z.imag();
            z *= rotation;
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            double xr = 0.0, xi = 0.0;
            for (int n = 0; n < taps; ++n)
            {
                xr += (double) frame[ch][(size_t) n] * re[(size_t) n];
                xi -= (double) frame[ch][(size_t) n] * im[(size_t) n];
            }
            real[ch].push_back (xr);
            imaginary[ch].push_back (xi);
        }
    }

    const KernelSet* available[8] {};
    const int count = std::min (availableKernelSets (available, 8), 8);
    for (int k = 0; k < count; ++k)
    {
        std::vector<double> outReal[2] = { std::vector<double> (16), std::vector<double> (16) };
        std::vector<double> outImaginary[2] = { std::vector<double> (16), std::vector<double> (16) };
        NarrowBandJob job;
        job.tapCount = taps;
        job.pointCos = cosines.data();
        job.pointSin = sines.data();
        job.points = 16;
        for (int ch = 0; ch < 2; ++ch)
        {
            job.taps[ch] = frame[ch].data();
            job.real[ch] = outReal[ch].data();
            job.imaginary[ch] = outImaginary[ch].data();
        }
        available[k]->narrowBandPoints (job);

        for (int ch = 0; ch < 2; ++ch)
            for (int p = 0; p < points; ++p)
            {
                EXPECT_EQ (outReal[ch][(size_t) p], real[ch][(size_t) p]) << available[k]->name << " point " << p;
                EXPECT_EQ (outImaginary[ch][(size_t) p], imaginary[ch][(size_t) p])
                    << available[k]->name << " point " << p;
            }
    }
}

// The weighted bin powers of every kernel set are the per-bin (x x + y y) w of the
// float parts taken to double, over ranges whole vectors do not fill, and no bin
// outside the range is written.
// Every kernel set's batch of the warping all-pass chains leaves each section's state and
// the captured sample's taps exactly as the chain run sample by sample does, for batches
// shorter than a whole one and every place of the captured sample in them.
TEST (EngineBandKernels, TapLineBatchesAreTheChainSampleBySample)
{
    constexpr double lambda = 0.73;
    const KernelSet* available[8] {};
    const int count = std::min (availableKernelSets (available, 8), 8);
    for (int k = 0; k < count; ++k)
        for (const int sections : { 1, 7, 33, 511, 4095 })
            for (int samples = 1; samples <= available[k]->tapLineSamples; ++samples)
                for (const int capture : { -1, 0, samples / 2, samples - 1 })
                {
                    std::vector<double> state[2], expected[2], input[2];
                    std::vector<float> taps[2], expectedTaps[2];
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const auto start = whiteNoise (sections, 0.1, 11u + (unsigned) ch);
                        state[ch].assign (start.begin(), start.end());
                        expected[ch] = state[ch];
                        const auto x = whiteNoise (samples, 0.8, 21u + (unsigned) ch);
                        input[ch].assign (x.begin(), x.end());
                        taps[ch].assign ((size_t) sections + 1, -9.0f);
                        expectedTaps[ch] = taps[ch];

                        for (int j = 0; j < samples; ++j)
                        {
                            double signal = input[ch][(size_t) j];
                            if (j == capture)
                                expectedTaps[ch][0] = (float) signal;
                            for (int s = 0; s < sections; ++s)
                            {
                                const double y = expected[ch][(size_t) s] - lambda * signal;
                                expected[ch][(size_t) s] = lambda * y + signal;
                                if (j == capture)
                                    expectedTaps[ch][(size_t) s + 1] = (float) y;
                                signal = y;
                            }
                        }
                    }

                    TapLineJob job;
                    job.sections = sections;
                    job.lambda = lambda;
                    job.samples = samples;
                    job.captureSample = capture;
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        job.state[ch] = state[ch].data();
                        job.input[ch] = input[ch].data();
                        job.taps[ch] = taps[ch].data();
                    }
                    available[k]->tapLineBatch (job);

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const bool sameStates =
                            std::memcmp (state[ch].data(), expected[ch].data(), sizeof (double) * (size_t) sections)
                            == 0;
                        EXPECT_TRUE (sameStates && sameBits (taps[ch], expectedTaps[ch]))
                            << available[k]->name << ", " << sections << " sections, " << samples
                            << " samples, captured " << capture << ", channel " << ch;
                    }
                }
}

TEST (EngineBandKernels, BinPowersAreThePerBinProducts)
{
    constexpr int bins = 96;
    std::vector<float> re[2] = { whiteNoise (bins, 0.9, 5u), whiteNoise (bins, 300.0, 6u) };
    std::vector<float> im[2] = { whiteNoise (bins, 0.9, 7u), whiteNoise (bins, 1.0e-3, 8u) };
    std::vector<double> weight (bins);
    for (int b = 0; b < bins; ++b)
        weight[(size_t) b] = 0.25 + 0.013 * b;

    const struct
    {
        int from, to;
    } ranges[] = { { 0, bins }, { 3, 40 }, { 16, 48 }, { 5, 6 }, { 9, 9 } };

    const KernelSet* available[8] {};
    const int count = std::min (availableKernelSets (available, 8), 8);
    for (int k = 0; k < count; ++k)
        for (const auto& range : ranges)
        {
            constexpr double untouched = -1.0;
            std::vector<double> terms (2 * bins, untouched); // both channels' terms of a bin side by side
            BinPowerJob job;
            for (int ch = 0; ch < 2; ++ch)
            {
                job.real[ch] = re[ch].data();
                job.imaginary[ch] = im[ch].data();
            }
            job.terms = terms.data();
            job.weight = weight.data();
            job.from = range.from;
            job.to = range.to;
            available[k]->binPowers (job);

            for (int ch = 0; ch < 2; ++ch)
                for (int b = 0; b < bins; ++b)
                {
                    const double x = re[ch][(size_t) b], y = im[ch][(size_t) b];
                    const double expected =
                        b >= range.from && b < range.to ? (x * x + y * y) * weight[(size_t) b] : untouched;
                    EXPECT_EQ (terms[(size_t) (2 * b + ch)], expected)
                        << available[k]->name << " bins " << range.from << ".." << range.to << ", bin " << b;
                }
        }
}

namespace
{
// Every periodic carrier made by a kernel set's spectral group job straight from its
// lanes, against the per-sample carrier step on a copy of the same lanes. With every
// band level at exactly 1 (targets equal to the levels), band gains settled at 1, each
// contribution is the carrier sample itself, as a double.
struct PeriodicRun
{
    double largestDifference = 0.0;
    bool statesEqual = true; // noise, filter states, phases: bit for bit
};

PeriodicRun runPeriodicGroup (const KernelSet& kernels, CarrierType type, bool channelsAlike, bool ramping)
{
    constexpr double rate = 48000.0;
    constexpr int bands = laneGroup;
    constexpr int chunk = 256;
    constexpr int chunks = 40;

    PinkSpectrumTable table;
    buildPinkSpectrum (table, rate);
    auto bank = std::make_unique<CarrierBank>();
    const auto layout = computeBandLayout (bands, 60.0, 16000.0, rate); // 64 harmonics at the bottom, none at the top
    for (int b = 0; b < bands; ++b)
    {
        const auto design = designCarrierBand (layout.edgeHz[(size_t) b], layout.edgeHz[(size_t) b + 1],
                                               layout.centreHz[(size_t) b], rate, rate);
        installCarrierBand (*bank, b, design, designBandWidth (design, table, 40.0),
                            oscillatorIncrement (layout.centreHz[(size_t) b], rate));
    }
    reseedCarriers (*bank, 4242u);
    resetCarriers (*bank, type);
    if (ramping)
        applyCarrierWidth (*bank, bands, table, false, 150.0);
    if (! channelsAlike)
        for (int b = 0; b < bands; ++b)
            bank->channel[1].phase[b] = 0.25 + 0.05 * b;
    auto reference = std::make_unique<CarrierBank> (*bank);

    const std::vector<double> ones (maxBands, 1.0);
    std::vector<double> levels[2] = { ones, ones };
    std::vector<float> peaks (maxBands, 0.0f);
    std::vector<double> contributions[2] = { std::vector<double> (chunk * laneGroup),
                                             std::vector<double> (chunk * laneGroup) };
    std::vector<double> scratch[4];
    for (auto& s : scratch)
        s.assign (chunk * laneGroup, 0.0);
    const double* targets[1] = { ones.data() };
    const int ends[1] = { chunk };

    BandGroupJob job;
    job.bands = bands;
    job.samples = chunk;
    job.norm = ones.data();
    job.peaks = peaks.data();
    job.gains = { ones.data(), ones.data(), 0.5, true };
    job.requestedType = type;
    job.channelsAlike = channelsAlike;
    job.segmentEnds = ends;
    job.segments = 1;
    job.attackCoef = 0.9;
    job.releaseCoef = 0.99;
    for (int ch = 0; ch < 2; ++ch)
    {
        job.carriers[ch] = &bank->channel[ch];
        job.contributions[ch] = contributions[ch].data();
        job.levelScratch[ch] = scratch[ch].data();
        job.waveScratch[ch] = scratch[2 + ch].data();
        job.levels[ch] = levels[ch].data();
        job.targets[ch] = targets;
    }

    PeriodicRun result;
    for (int c = 0; c < chunks; ++c)
    {
        job.ramping = bank->channel[0].rampLeft[0] > 0.0;
        kernels.spectralGroup (job);
        for (int ch = 0; ch < 2; ++ch)
            for (int b = 0; b < bands; ++b)
                for (int i = 0; i < chunk; ++i)
                {
                    const double expected = carrierSample (reference->channel[ch], b, type, 1.0);
                    const double got = contributions[ch][(size_t) (laneGroup * i + b)];
                    result.largestDifference = std::max (result.largestDifference, std::abs (got - expected));
                }
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& a = bank->channel[ch];
        const auto& b = reference->channel[ch];
        result.statesEqual = result.statesEqual && std::memcmp (a.noiseState, b.noiseState, sizeof a.noiseState) == 0
                             && std::memcmp (a.pink, b.pink, sizeof a.pink) == 0
                             && std::memcmp (a.noisePath, b.noisePath, sizeof a.noisePath) == 0
                             && std::memcmp (a.current, b.current, sizeof a.current) == 0
                             && std::memcmp (a.phase, b.phase, sizeof a.phase) == 0;
    }
    return result;
}
} // namespace

// The kernels make the sine and the half sine from a turning phasor instead of the
// library's sine (and the half sine's harmonics by Clenshaw's recurrence): every sample
// of every periodic carrier stays within 1e-9 of the per-sample code, whatever the
// kernel set, whether the two channels share the work, and while coefficients ramp; the
// other carriers and every state are exact.
TEST (EngineBandKernels, PeriodicCarriersMatchThePerSampleCodeWithinTolerance)
{
    const KernelSet* available[8] {};
    const int count = std::min (availableKernelSets (available, 8), 8);
    for (int k = 0; k < count; ++k)
        for (const auto type : { CarrierType::sine, CarrierType::triangle, CarrierType::square, CarrierType::sawtooth,
                                 CarrierType::halfSine })
            for (const bool alike : { true, false })
                for (const bool ramping : { false, true })
                {
                    const auto run = runPeriodicGroup (*available[k], type, alike, ramping);
                    const bool exact = type != CarrierType::sine && type != CarrierType::halfSine;
                    const auto name = std::string (available[k]->name) + ", type " + std::to_string ((int) type)
                                      + (alike ? ", shared" : ", per channel") + (ramping ? ", ramping" : "");
                    if (exact)
                        EXPECT_EQ (run.largestDifference, 0.0) << name;
                    else
                        EXPECT_LE (run.largestDifference, 1e-9) << name;
                    EXPECT_TRUE (run.statesEqual) << name;
                    if (! exact && k == 0 && ! ramping)
                        std::printf ("%s: largest difference %.3g\n", name.c_str(), run.largestDifference);
                }
}
