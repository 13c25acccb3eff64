#include "engine/spectral/FrameTransform.h"
#include "engine/simd/KernelSet.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace sibilo;

namespace
{
int differingFloats (const float* a, const float* b, int count)
{
    int differing = 0;
    for (int i = 0; i < count; ++i)
        differing += std::memcmp (a + i, b + i, sizeof (float)) != 0 ? 1 : 0;
    return differing;
}
} // namespace

// The analysis frames must transform exactly as the framework's own portable
// transform does, so that no spectral figure depends on which one runs: with every
// kernel this processor can run, for the whole spectrum and for the lower half
// apart, at the analysis sizes, the smallest the kernels take, one below it (done
// one butterfly at a time) and an odd order above (a radix-2 stage first).
TEST (EngineFrameTransform, MatchesTheFrameworksTransformBitForBit)
{
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> sample (-16.0f, 16.0f);

    const KernelSet* kernels[4] {};
    const int kernelCount = availableKernelSets (kernels, 4);
    ASSERT_GE (kernelCount, 1);

    for (const int order : { 6, 8, 11, 12, 13 })
    {
        const int n = 1 << order;
        juce::dsp::FFT reference (order);

        for (const int taps : { n, 512, 32 })
        {
            std::vector<float> input (2 * (size_t) n, 0.0f);
            for (int k = 0; k < std::min (taps, n); ++k)
                input[(size_t) k] = sample (random);
            auto expected = input;
            reference.performRealOnlyForwardTransform (expected.data(), true);

            for (int i = 0; i < kernelCount; ++i)
            {
                FrameTransform ours;
                ours.prepare (order, kernels[i]->transform);

                auto whole = input;
                ours.forward (whole.data());
                EXPECT_EQ (differingFloats (whole.data(), expected.data(), 2 * n), 0)
                    << kernels[i]->name << ", order " << order << ", " << taps << " taps";

                std::vector<float> re ((size_t) n / 2), im ((size_t) n / 2), half (n);
                ours.forwardHalf (input.data(), re.data(), im.data());
                for (int b = 0; b < n / 2; ++b)
                {
                    half[2 * (size_t) b] = re[(size_t) b];
                    half[2 * (size_t) b + 1] = im[(size_t) b];
                }
                EXPECT_EQ (differingFloats (half.data(), expected.data(), n), 0)
                    << kernels[i]->name << ", order " << order << ", " << taps << " taps, lower half";
            }
        }
    }
}

// A frame known to be zero from some sample on takes a shorter way through the first
// stages. Around every length at which that way changes (which stages it skips, how
// many nonzero inputs the first one it runs meets) and with exact zeros of both signs
// among the samples, each bin must equal the whole transform's, but for the sign of a
// zero, and each bin's power must be the same bits.
TEST (EngineFrameTransform, ZeroPaddedFramesGiveTheSameBinsAndPowers)
{
    std::mt19937 random (11u);
    std::uniform_real_distribution<float> sample (-16.0f, 16.0f);

    const KernelSet* kernels[4] {};
    const int kernelCount = availableKernelSets (kernels, 4);
    ASSERT_GE (kernelCount, 1);

    for (const int order : { 6, 8, 9, 12, 13 })
    {
        const int n = 1 << order;
        // clang-format off
        const int lengths[] { 0,              1,               17,          65,
                              n / 32 + 1,     n / 16,          n / 16 + 1,  n / 8,
                              n / 8 + 1,      3 * n / 16 + 1,  n / 4,       n / 4 + 1,
                              3 * n / 8 + 1,  n / 2,           n / 2 + 1,   n };
        // clang-format on

        for (const int nonzero : lengths)
        {
            std::vector<float> frame ((size_t) n, 0.0f);
            for (int k = 0; k < nonzero; ++k)
                frame[(size_t) k] = k % 7 == 3 ? 0.0f : k % 11 == 5 ? -0.0f : sample (random);

            for (int i = 0; i < kernelCount; ++i)
            {
                FrameTransform transform;
                transform.prepare (order, kernels[i]->transform);

                std::vector<float> re ((size_t) n / 2), im ((size_t) n / 2);
                std::vector<float> shortRe ((size_t) n / 2), shortIm ((size_t) n / 2);
                transform.forwardHalf (frame.data(), re.data(), im.data());
                transform.forwardHalf (frame.data(), nonzero, shortRe.data(), shortIm.data());

                int differing = 0;
                for (int b = 0; b < n / 2; ++b)
                {
                    const auto power = [b] (const std::vector<float>& x, const std::vector<float>& y) {
                        return std::bit_cast<uint64_t> ((double) x[(size_t) b] * x[(size_t) b]
                                                        + (double) y[(size_t) b] * y[(size_t) b]);
                    };
                    const bool same = shortRe[(size_t) b] == re[(size_t) b] && shortIm[(size_t) b] == im[(size_t) b]
                                      && power (shortRe, shortIm) == power (re, im);
                    differing += same ? 0 : 1;
                }
                EXPECT_EQ (differing, 0) << kernels[i]->name << ", order " << order << ", " << nonzero
                                         << " leading samples";
            }
        }
    }
}
