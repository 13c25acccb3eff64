#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace sibilo::render
{
// Where a WAV or AIFF header says the samples are and how many there are, read the
// way the framework's readers read it (the same chunks, the last data chunk wins)
// but without believing it: the caller compares the claim with the bytes present.
struct SoundDataLayout
{
    bool found = false;                     // a "data" (WAV) or "SSND" (AIFF) chunk
    int64_t dataStart = 0;                  // byte offset of the first sample
    uint64_t declaredBytes = 0;             // the sample data's size as the header states it
    std::optional<uint64_t> declaredFrames; // AIFF only: the frame count of the COMM chunk
};

// Walks the chunks of RIFF and RF64 files.
SoundDataLayout findWavData (juce::InputStream& in);

// Walks the chunks of AIFF and AIFF-C files.
SoundDataLayout findAiffData (juce::InputStream& in);
} // namespace sibilo::render
