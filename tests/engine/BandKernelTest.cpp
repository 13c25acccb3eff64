#include "engine/simd/KernelSet.h"
#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>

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
            carrierAt (24, CarrierType::pinkNoise), gainsAt (26), widthAt (28, 30.0f), widthAt (32, 196.0f) } },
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
            gainsAt (18), widthAt (20, 12.0f), carrierAt (24, CarrierType::pinkNoise) } },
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
// the straightforward per-sample code.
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
