#include "engine/spectral/FrameTransform.h"
#include "engine/simd/KernelSet.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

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
