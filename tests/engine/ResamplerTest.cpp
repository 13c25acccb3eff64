#include "engine/resampler/SampleRateConverter.h"
#include "engine/simd/KernelSet.h"
#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
// Both converters for one host and internal rate, sized as prepareToPlay sizes them.
struct Converters
{
    Converters (double hostRate, double internalRate)
        : ratio (internalRate / hostRate)
    {
        table.build();
        prepareDownConverter (down, hostRate);
        down.tapCount = downConverterTapCount (ratio);
    }

    // Down, then up, chunk by chunk: what the pipeline does around the core.
    std::vector<float> roundTrip (const std::vector<float>& input, std::vector<int>* internalCounts = nullptr)
    {
        std::vector<float> out (input.size());
        for (size_t start = 0; start < input.size(); start += 256)
        {
            const int n = (int) std::min<size_t> (256, input.size() - start);
            const int m = downConvertChunk (down, table, ratio, input.data() + start, input.data() + start, n, chunk);
            if (internalCounts != nullptr)
                internalCounts->push_back (m);
            float right[256];
            upConvertChunk (up, table, ratio, chunk, m, n, out.data() + start, right);
        }
        return out;
    }

    // Only the down direction: the internal-rate samples.
    std::vector<float> downOnly (const std::vector<float>& input)
    {
        std::vector<float> out;
        for (size_t start = 0; start < input.size(); start += 256)
        {
            const int n = (int) std::min<size_t> (256, input.size() - start);
            const int m = downConvertChunk (down, table, ratio, input.data() + start, input.data() + start, n, chunk);
            out.insert (out.end(), chunk.left.begin(), chunk.left.begin() + m);
        }
        return out;
    }

    // Only the up direction, fed internal-rate samples as the core would hand them back.
    std::vector<float> upOnly (const std::vector<float>& internal, int hostSamples)
    {
        std::vector<float> out ((size_t) hostSamples);
        size_t next = 0;
        for (int start = 0; start < hostSamples; start += 256)
        {
            const int n = std::min (256, hostSamples - start);
            // The number of internal samples the down converter would produce for these n.
            const auto before = (int64_t) std::ceil (start * ratio - 1e-9);
            const auto after = (int64_t) std::ceil ((start + n) * ratio - 1e-9);
            const int m = (int) (after - before);
            for (int k = 0; k < m; ++k, ++next)
                chunk.left[(size_t) k] = chunk.right[(size_t) k] = next < internal.size() ? internal[next] : 0.0f;
            float right[256];
            upConvertChunk (up, table, ratio, chunk, m, n, out.data() + start, right);
        }
        return out;
    }

    double ratio;
    SincTable table;
    DownConverter down;
    UpConverter up;
    InternalChunk chunk;
};

// Amplitude of a sinusoid of normalised frequency nu in x[from..], by correlation.
double toneAmplitude (const std::vector<float>& x, double nu, size_t from)
{
    double c = 0.0, s = 0.0;
    const size_t n = x.size() - from;
    for (size_t i = from; i < x.size(); ++i)
    {
        c += x[i] * std::cos (2.0 * std::numbers::pi * nu * (double) i);
        s += x[i] * std::sin (2.0 * std::numbers::pi * nu * (double) i);
    }
    return 2.0 * std::sqrt (c * c + s * s) / (double) n;
}

double db (double x)
{
    return 20.0 * std::log10 (std::max (x, 1e-20));
}
} // namespace

// Response of each direction, in internal-rate terms, measured with sinusoids.
TEST (EngineResampler, FrequencyResponseOfEachDirection)
{
    const double host = 48000.0, internal = 8000.0;
    struct Case
    {
        double fraction; // of the internal rate
        double expectedDb;
        double toleranceDb;
    };
    const Case passAndTransition[] = {
        { 0.05, 0.0, 0.001 }, { 0.2, 0.0, 0.001 },   { 0.3, 0.0, 0.001 },  { 0.35, 0.0, 0.001 },
        { 0.4, 0.0, 0.001 },  { 0.45, -6.02, 0.01 }, { 0.47, -21.7, 0.5 },
    };
    for (const auto& c : passAndTransition)
    {
        const double hz = c.fraction * internal;
        Converters d (host, internal);
        const auto dn = d.downOnly (sineWave (hz, host, 96000, 0.5));
        const double downDb = db (toneAmplitude (dn, c.fraction, 800) / 0.5);

        Converters u (host, internal);
        const auto up = u.upOnly (sineWave (hz, internal, 16000, 0.5), 96000);
        const double upDb = db (toneAmplitude (up, hz / host, 4800) / 0.5);

        EXPECT_NEAR (downDb, c.expectedDb, c.toleranceDb) << c.fraction << " x internal, down";
        EXPECT_NEAR (upDb, c.expectedDb, c.toleranceDb) << c.fraction << " x internal, up";
    }

    // The passband ripple of the windowed sinc stays within 0.002 dB everywhere below 0.4.
    for (double fraction = 0.3; fraction <= 0.4; fraction += 0.005)
    {
        Converters d (host, internal);
        const auto dn = d.downOnly (sineWave (fraction * internal, host, 96000, 0.5));
        EXPECT_NEAR (db (toneAmplitude (dn, fraction, 800) / 0.5), 0.0, 0.002) << fraction;
    }

    // Everything from half the internal rate up is suppressed before it can alias.
    for (const double fraction : { 0.5, 0.52, 0.55, 0.7, 1.0, 1.5, 2.0, 2.9 })
    {
        Converters d (host, internal);
        const auto dn = d.downOnly (sineWave (fraction * internal, host, 96000, 0.5));
        const double leakDb = db (rms (dn.data() + 800, (int) dn.size() - 800) * std::sqrt (2.0) / 0.5);
        EXPECT_LT (leakDb, -75.0) << fraction << " x internal";
    }
}

TEST (EngineResampler, RoundTripThroughDownAndUp)
{
    const double host = 48000.0, internal = 8000.0;
    for (const auto& [fraction, expectedDb, tolerance] :
         { std::tuple { 0.1, 0.0, 0.004 }, std::tuple { 0.4, 0.0, 0.004 }, std::tuple { 0.45, -12.04, 0.02 } })
    {
        const double hz = fraction * internal;
        Converters rt (host, internal);
        const auto out = rt.roundTrip (sineWave (hz, host, 96000, 0.5));
        EXPECT_NEAR (db (toneAmplitude (out, hz / host, 4800) / 0.5), expectedDb, tolerance) << fraction;
    }
    for (const double fraction : { 0.55, 1.0, 2.5 })
    {
        Converters rt (host, internal);
        const auto out = rt.roundTrip (sineWave (fraction * internal, host, 96000, 0.5));
        EXPECT_LT (db (rms (out.data() + 4800, 96000 - 4800) * std::sqrt (2.0) / 0.5), -75.0) << fraction;
    }
}

TEST (EngineResampler, ChunkCountsAndRoundTripDelay)
{
    struct Case
    {
        double host, internal;
        int tapCount, delay;
    };
    for (const auto& c : { Case { 48000.0, 8000.0, 386, 384 }, Case { 44100.0, 22050.0, 130, 128 } })
    {
        Converters rt (c.host, c.internal);
        EXPECT_EQ (rt.down.tapCount, c.tapCount);

        const double hz = 0.1 * c.internal;
        const auto input = sineWave (hz, c.host, 20000, 0.5);
        std::vector<int> counts;
        const auto out = rt.roundTrip (input, &counts);

        if (c.internal == 8000.0)
        {
            counts.pop_back(); // the last chunk is short
            for (const int m : counts)
                EXPECT_TRUE (m == 42 || m == 43) << m;
        }

        // The output is the input delayed by exactly the stated number of host samples.
        const auto errorAtDelay = [&] (int delay) {
            double worst = 0.0;
            for (int i = 4 * c.delay; i < 20000; ++i)
                worst = std::max (worst, (double) std::abs (out[(size_t) i] - input[(size_t) (i - delay)]));
            return worst;
        };
        EXPECT_LT (errorAtDelay (c.delay), 2e-4);
        EXPECT_GT (errorAtDelay (c.delay - 1), 100.0 * errorAtDelay (c.delay));
        EXPECT_GT (errorAtDelay (c.delay + 1), 100.0 * errorAtDelay (c.delay));
    }
}

TEST (EngineResampler, DcPassesAtUnityAfterASmoothStart)
{
    Converters d (48000.0, 8000.0);
    const std::vector<float> ones (9600, 1.0f);
    const auto dn = d.downOnly (ones);
    ASSERT_GT (dn.size(), 1500u);
    EXPECT_EQ (dn[0], 0.0f); // the kernel's centre lies 32 internal samples back: no input yet
    for (size_t i = 70; i < dn.size(); ++i)
        ASSERT_NEAR (dn[i], 1.0f, 1e-6f) << i;

    Converters u (48000.0, 8000.0);
    const auto up = u.upOnly (std::vector<float> (1600, 1.0f), 9600);
    for (size_t i = 450; i < up.size(); ++i)
        ASSERT_NEAR (up[i], 1.0f, 1e-6f) << i;

    // Right after a reset the output starts from 0 and rises as a band-limited step,
    // spread over several host samples, instead of jumping to the input's level.
    Converters rt (48000.0, 8000.0);
    const auto out = rt.roundTrip (ones);
    EXPECT_EQ (out[0], 0.0f);
    for (size_t i = 0; i < 370; ++i)
        ASSERT_LT (std::abs (out[i]), 0.1f) << i;
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 0.2f) << i;
    EXPECT_NEAR (out.back(), 1.0f, 1e-6f);
}

// Every converter kernel sums each output's taps in the same order as the one-by-one
// code, so both give the same bits: through the start (taps without samples yet), a
// reset of the counters (stale history that must stay unused), pieces longer than
// one pass and chunks of uneven lengths, at ratios far below and close to 1.
TEST (EngineResampler, KernelsMatchTheOneByOneSumsBitForBit)
{
    struct Case
    {
        double host, internal;
    };
    const Case cases[] = { { 48000.0, 8000.0 }, { 44100.0, 22050.0 }, { 96000.0, 11025.0 }, { 48000.0, 47000.0 } };
    const int chunks[] = { 256, 1, 77, 300, 256, 13, 256, 256 };

    const KernelSet* kernels[4] {};
    const int kernelCount = availableKernelSets (kernels, 4);
    ASSERT_GE (kernelCount, 1);

    SincTable table;
    table.build();

    for (const auto& c : cases)
    {
        const double ratio = c.internal / c.host;
        const auto left = speechLike (c.host, 4096);
        const auto right = whiteNoise (4096, 0.5);

        // Internal and host samples, in order, with the given kernels (null: one by one).
        const auto run = [&] (const ConverterKernels* k) {
            DownConverter down;
            prepareDownConverter (down, c.host);
            down.tapCount = downConverterTapCount (ratio);
            UpConverter up;
            InternalChunk internal;
            std::vector<float> out;
            size_t at = 0;
            for (int pass = 0; pass < 2; ++pass)
            {
                for (const int n : chunks)
                {
                    const int m =
                        downConvertChunk (down, table, ratio, left.data() + at, right.data() + at, n, internal, k);
                    out.insert (out.end(), internal.left.begin(), internal.left.begin() + m);
                    out.insert (out.end(), internal.right.begin(), internal.right.begin() + m);
                    std::vector<float> hostL ((size_t) n), hostR ((size_t) n);
                    upConvertChunk (up, table, ratio, internal, m, n, hostL.data(), hostR.data(), k);
                    out.insert (out.end(), hostL.begin(), hostL.end());
                    out.insert (out.end(), hostR.begin(), hostR.end());
                    at += (size_t) n;
                }
                down.resetCounters();
                up.resetCounters();
            }
            return out;
        };

        const auto expected = run (nullptr);
        for (int i = 0; i < kernelCount; ++i)
        {
            const auto got = run (&kernels[i]->converter);
            ASSERT_EQ (got.size(), expected.size()) << kernels[i]->name;
            int differing = 0;
            for (size_t j = 0; j < got.size(); ++j)
                differing += std::memcmp (&got[j], &expected[j], sizeof (float)) != 0 ? 1 : 0;
            EXPECT_EQ (differing, 0) << kernels[i]->name << ", " << c.host << " -> " << c.internal;
        }
    }
}
