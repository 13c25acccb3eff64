#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace sibilo::render
{
// Writes 32-bit float AIFF-C ("fl32"), which JUCE reads but does not write. The
// header is written up front and completed with the frame count when the writer is
// destroyed, as JUCE's own writers do.
class AiffFloatWriter : public juce::AudioFormatWriter
{
public:
    // Takes ownership of the stream, which must be able to seek back to its start.
    AiffFloatWriter (juce::OutputStream* destination, double sampleRate, unsigned int numberOfChannels);
    ~AiffFloatWriter() override;

    // The data are float arrays passed as ints, as for every floating-point writer.
    bool write (const int** samplesToWrite, int numSamples) override;

private:
    bool writeHeader();

    juce::int64 headerPosition = 0;
    juce::int64 framesWritten = 0;
    juce::MemoryBlock interleaved;
    bool ok = true;
};
} // namespace sibilo::render
