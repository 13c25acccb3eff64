#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace sibilo::render
{
// What a FLAC file really holds: every frame decoded once, with the decoder's error
// reports kept (the framework's reader ignores them and plays silence instead).
struct FlacDecodeResult
{
    bool hasStreamInfo = false;
    uint64_t claimedSamples = 0;   // the stream information's total; 0 means "not stated"
    uint64_t cleanSamples = 0;     // samples decoded before the first error
    uint64_t decodedSamples = 0;   // samples the decoder produced in all
    juce::String firstError;       // what went wrong first, in words; empty when nothing did
    bool checksumMismatch = false; // every frame decoded, but not to the audio the MD5 describes
};

FlacDecodeResult decodeFlacFile (const juce::File& file);
} // namespace sibilo::render
