#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sibilo::hosttest
{
enum class Format
{
    vst3,
    lv2
};

// Loads the plug-in binary this build produced, through JUCE's plug-in hosting.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize);
juce::String lastLoadError();
} // namespace sibilo::hosttest
