#pragma once

#include "render/AudioFiles.h"

#include <juce_core/juce_core.h>

namespace sibilo::render
{
struct RenderOptions
{
    juce::String input;
    juce::String output;
    juce::StringArray settings; // "ID=VALUE", applied in order after the state file
    juce::String stateFile;
    juce::String saveStateFile;
    juce::String spectrogramFile;
    double tailSeconds = 0.0;
    int blockSize = 512;
    SampleFormat sampleFormat = SampleFormat::pcm24;
    bool quiet = false;
    bool list = false;
    bool help = false;
};

inline constexpr double maximumTailSeconds = 3600.0;

// Reads the arguments after the program name. Options take their value as the next
// argument or after "=" ("--block 256", "--block=256"); "--" ends the options.
// Throws Refusal for anything it does not understand.
RenderOptions parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();
} // namespace sibilo::render
