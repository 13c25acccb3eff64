#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace sibilo::render
{
// How much audio an input really holds, found before anything is rendered. A
// header's claim is compared with the bytes that are there (WAV, AIFF) or with what
// decodes (FLAC); a length the file cannot hold is not believed.
struct InputContents
{
    int64_t claimedFrames = 0; // the most that the header claims
    int64_t presentFrames = 0; // what is really there and readable, up to the first damage
    juce::String damage;       // what is wrong, in words for the user; empty for a whole file

    bool isDamaged() const { return damage.isNotEmpty(); }
};

// Checks an input the framework's reader has opened. Throws Refusal for samples the
// reader cannot decode at all (an encoding or sample size it does not know).
InputContents inspectInput (const juce::File& file, const juce::AudioFormatReader& reader);

struct CheckedInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    InputContents contents;
    int64_t frames = 0; // the frames to render
};

// Opens and checks an input. A damaged file is refused with a reason naming the file
// and what is wrong, unless allowDamaged: then only the frames really present are
// rendered.
CheckedInput openCheckedInput (const juce::File& file, bool allowDamaged);

// "0.300 s" for a frame count at a rate.
juce::String durationText (int64_t frames, double sampleRate);
} // namespace sibilo::render
