/*
 * Gives FrameTransform and juce::dsp::FFT identical random input at sizes 256, 4096 and 8192, with
 * full and mostly zero frames, and counts the floats that differ.
 */
#include "engine/spectral/FrameTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace sibilo;

// The analysis frames must transform exactly as the framework's own portable
// transform does, so that no spectral figure depends on which one runs.
TEST (EngineFrameTransform, MatchesTheFrameworksTransformBitForBit)
{
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> sample (-16.0f, 16.0f);

    for (const int order : { 8, 12, 13 })
    {
        const int n = 1 << order;
        FrameTransform ours;
        ours.prepare (order);
        juce::dsp::FFT reference (order);

        for (const int taps : { n, 512, 32 })
        {
            // Both transforms work in place, so n samples need room for 2n floats. At order 8, 512
            // taps are capped to 256.
            std::vector<float> a (2 * (size_t) n, 0.0f);
            for (int k = 0; k < std::min (taps, n); ++k)
                a[(size_t) k] = sample (random);
            auto b = a;

            ours.forward (a.data());
            reference.performRealOnlyForwardTransform (b.data(), true);

            int differing = 0;
            // Comparing bytes also tells 0.0 from -0.0, which == would treat as equal.
            for (size_t i = 0; i < a.size(); ++i)
                differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;
            EXPECT_EQ (differing, 0) << "order " << order << ", " << taps << " taps";
        }
    }
}
