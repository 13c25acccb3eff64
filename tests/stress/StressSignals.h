#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace sibilo::stress
{
// White noise of the given peak level on every channel.
inline void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random, float level)
{
    std::uniform_real_distribution<float> noise (-level, level);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = noise (random);
    }
}

// A buffer of the given length that keeps its allocation, like a host's.
inline void resizeWithoutAllocating (juce::AudioBuffer<float>& buffer, int numSamples)
{
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
}
} // namespace sibilo::stress
