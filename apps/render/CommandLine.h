#pragma once

#include "render/AudioFiles.h"
#include "render/OfflineRenderer.h"

#include <juce_core/juce_core.h>

namespace sibilo::render
{
inline constexpr double maximumTailSeconds = 3600.0;
inline constexpr int maximumJobs = 64;
inline constexpr int maximumShards = 1000000;

struct RenderOptions
{
    juce::StringArray inputs;   // the INPUT of a single render, or a batch's files and folders
    juce::String output;        // the OUTPUT of a single render
    juce::String outputFolder;  // a batch's output folder
    juce::StringArray settings; // "ID=VALUE", applied in order after the state file
    juce::StringArray sweeps;   // "ID=VALUE,VALUE,..."
    juce::String stateFile;
    juce::String saveStateFile;
    juce::String spectrogramFile;
    juce::String fromRecord;
    juce::String format; // a batch's output container ("wav", "aiff", "flac"); empty: each input's own
    double tailSeconds = 0.0;
    int blockSize = 512;
    int jobs = 0;       // 0: one per core
    int shardIndex = 0; // --shard K/N: K (1-based) and N; 0 and 0 without it
    int shardCount = 0;
    SampleFormat sampleFormat = SampleFormat::pcm24;
    TransportMode transport = TransportMode::plain;
    bool overwrite = false;
    bool noRecord = false;
    bool ignoreInputHash = false;
    bool allowDamaged = false;
    bool quiet = false;
    bool list = false;
    bool help = false;
    bool version = false;

    bool isBatch() const { return outputFolder.isNotEmpty(); }
};

// Reads the arguments after the program name. Options take their value as the next
// argument or after "=" ("--block 256", "--block=256"); "--" ends the options.
// Throws Refusal for anything it does not understand or that does not go together.
RenderOptions parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();
} // namespace sibilo::render
