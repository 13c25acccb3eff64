#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace sibilo::rendertest
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    bool valid = false;
};

struct ProgramRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// A folder of its own for each test under the build tree; removed when the test
// passes, kept for a look when it fails.
class ScratchFolderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

// Runs a program with arguments (no shell), waiting up to two minutes.
ProgramRun runProgram (const juce::StringArray& command);

// Runs sibilo-render with the given arguments.
ProgramRun runRender (const juce::StringArray& arguments);

// Writes WAV, AIFF or FLAC by extension: 24-bit, or 32-bit float WAV.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                 bool floatSamples = false);
Audio readAudio (const juce::File& file);

// Deterministic test signals: a different mix of tones and noise on each channel,
// loud from the first sample to the last, at about -10 dBFS.
juce::AudioBuffer<float> busySignal (int numChannels, int numSamples, double sampleRate, uint32_t seed = 7);

// Loud for `loudSamples`, then silent to the end.
juce::AudioBuffer<float> loudThenSilent (int numChannels, int loudSamples, int numSamples, double sampleRate);

// Root mean square over [start, end) of every channel.
double rms (const juce::AudioBuffer<float>& samples, int start, int end);
} // namespace sibilo::rendertest
