#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sibilo::render
{
enum class SampleFormat
{
    pcm24,
    float32
};

// The containers the renderer reads and writes, told apart by the file's extension.
enum class Container
{
    wav,
    aiff,
    flac,
    unknown
};

Container containerFor (const juce::File& file);

// Whether the renderer reads files with this name (WAV, AIFF or FLAC by extension).
bool isAudioFileName (const juce::File& file);

// Opens WAV, AIFF or FLAC for reading as the framework understands the header; how
// much audio the file really holds is InputCheck's business. Refuses a missing or
// unreadable file and one with more than two channels.
std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file);

// Reads `numSamples` samples from `position` into the first channels of `block`.
void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block, int numSamples, int64_t position);

// Refuses, before anything is rendered, a file that could not be created: its
// folder missing or read-only, or a folder in its place.
void checkCanCreate (const juce::File& target);

// The same for the audio output, which also needs a known extension and, for float
// samples, a format that holds them.
void checkOutputTarget (const juce::File& target, SampleFormat format);

// Whether two paths name the same file once ".", "..", symbolic and hard links are
// resolved. The second one need not exist.
bool refersToSameFile (const juce::File& existing, const juce::File& other);

// Audio written to a hidden temporary file beside the target and renamed over it by
// commit(), so that the target is either complete or untouched. The temporary is
// removed if the writer is destroyed without a commit.
class AudioFileWriter
{
public:
    AudioFileWriter (const juce::File& target, double sampleRate, int numChannels, SampleFormat format);
    ~AudioFileWriter();

    // Integer formats get samples rounded to the nearest step, and clipped.
    void write (const juce::AudioBuffer<float>& block, int offset, int numSamples);

    // Completes and closes the temporary file, which can then be read (to hash it)
    // before it is committed.
    const juce::File& finish();
    void commit();

private:
    juce::File target;
    juce::File temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    SampleFormat format;
    int numChannels;
    std::vector<std::vector<int>> scratch;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (AudioFileWriter)
};

// Bytes written to a hidden temporary beside the target at once, and renamed over the
// target by commit(); removed if never committed. Lets several files be prepared
// before any of them appears under its final name.
class StagedFile
{
public:
    StagedFile (const juce::File& target, const void* data, size_t numBytes);
    ~StagedFile();

    void commit();

private:
    juce::File target;
    juce::File temporary;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};

// Writes bytes the same way: to a temporary beside the target, then renamed over it.
void replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

// The prefix of the hidden temporary names beside a target (".NAME.partial-"); a
// file whose name starts with a dot is never taken for a finished output.
juce::String temporaryNamePrefix (const juce::File& target);
} // namespace sibilo::render
