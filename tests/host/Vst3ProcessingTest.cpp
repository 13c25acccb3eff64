// The built VST3 processing sound through JUCE's VST3 hosting, as a host runs it.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace sibilo::hosttest;

namespace
{
// One second of tones and noise on both channels at about -10 dBFS, then silence.
juce::AudioBuffer<float> loudThenSilent (int loudSamples, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loudSamples; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * 220.0 * (ch + 1) * i / sampleRate;
            signal.setSample (ch, i, (float) (0.2 * std::sin (phase) + 0.1 * noise (random)));
        }
    return signal;
}
} // namespace

// The plug-in must answer sound, stay finite, and be exactly silent once the input
// has been silent for a while.
TEST (HostVst3, ProcessesSoundAndFallsSilentAfterSilence)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int second = 48000;

    auto plugin = loadPlugin (Format::vst3, rate, blockSize);
    ASSERT_NE (plugin, nullptr) << lastLoadError();
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 2);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 2);
    plugin->prepareToPlay (rate, blockSize);

    const auto input = loudThenSilent (second, 3 * second, rate);
    juce::AudioBuffer<float> output (2, 3 * second);
    juce::MidiBuffer midi;
    for (int position = 0; position < output.getNumSamples(); position += blockSize)
    {
        const int n = std::min (blockSize, output.getNumSamples() - position);
        juce::AudioBuffer<float> block (2, n);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, position, n);
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, position, block, ch, 0, n);
    }
    plugin->releaseResources();

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << ch << " " << i;

    EXPECT_GT (output.getRMSLevel (0, second / 10, second - second / 10), 0.01f) << "silent where the input is loud";
    EXPECT_GT (output.getRMSLevel (1, second / 10, second - second / 10), 0.01f) << "silent where the input is loud";
    EXPECT_EQ (output.getMagnitude (2 * second, second), 0.0f) << "not silent after a second of silence";
}
