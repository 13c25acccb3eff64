#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>
#include <sys/types.h>

namespace sibilo::rendertest
{
// The sample rate of the tests' files, unless a test says otherwise.
inline constexpr double rate = 48000.0;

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
    bool timedOut = false;
};

// A folder of its own for each test under the build tree; removed when the test
// passes, kept for a look when it fails.
class ScratchFolderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Everything in the scratch folder, hidden files included, sorted.
    juce::StringArray folderListing() const;

    juce::File folder;
};

// Runs a program with arguments (no shell), waiting up to two minutes.
ProgramRun runProgram (const juce::StringArray& command);

// Runs sibilo-render with the given arguments.
ProgramRun runRender (const juce::StringArray& arguments);

// A program started without waiting for it, its stdout and stderr going to a file,
// so that a test can signal it or give up on it after a time.
class BackgroundProgram
{
public:
    BackgroundProgram (const juce::StringArray& command, const juce::File& log);
    ~BackgroundProgram(); // kills the program if it still runs

    bool started() const { return pid > 0; }
    void signal (int signalNumber);

    // The exit status (128 + the signal's number when a signal ended it), or nothing
    // when it did not end within the time.
    std::optional<int> waitFor (double seconds);

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// Runs a program in the background and waits up to `seconds` for it; one still
// running then is killed and reported as timed out.
ProgramRun runProgramWithin (const juce::StringArray& command, const juce::File& log, double seconds);

// The SHA-256 of a file as the system's sha256sum computes it.
juce::String systemSha256 (const juce::File& file);

juce::var readJson (const juce::File& file);

// Writes WAV, AIFF or FLAC by extension: 24-bit, or 32-bit float WAV.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                 bool floatSamples = false);

// The same with integer samples of the given size (16 or 24 bits).
void writeIntegerAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                        int bitsPerSample);

// Writes 16-bit FLAC in frames of `blockSize` samples straight through libFLAC and
// returns the byte offset at which each frame ends.
std::vector<int64_t> writeFlacFrames (const juce::File& file, const juce::AudioBuffer<float>& samples,
                                      double sampleRate, int blockSize);
Audio readAudio (const juce::File& file);

// Deterministic test signals: a different mix of tones and noise on each channel,
// loud from the first sample to the last, at about -10 dBFS.
juce::AudioBuffer<float> busySignal (int numChannels, int numSamples, double sampleRate, uint32_t seed = 7);

// Loud for `loudSamples`, then silent to the end.
juce::AudioBuffer<float> loudThenSilent (int numChannels, int loudSamples, int numSamples, double sampleRate);

// Root mean square over [start, end) of every channel.
double rms (const juce::AudioBuffer<float>& samples, int start, int end);
} // namespace sibilo::rendertest
