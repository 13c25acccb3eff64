#pragma once

#include "render/AudioFiles.h"
#include "render/OfflineRenderer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace sibilo::render
{
struct RecordedParameter
{
    juce::String id;
    double value = 0.0; // the plain value, as --list shows it
    juce::String text;  // the text a host shows for it
};

// Everything needed to say how an output was made, and to make it again: written as
// JSON beside every output, read back by --from-record.
struct RenderRecord
{
    juce::String version; // of sibilo-render (and the plug-in, which ships with it)
    juce::String date;    // ISO 8601, UTC
    juce::StringArray commandLine;
    juce::String workingFolder;

    juce::String inputPath;
    juce::String inputSha256;
    double hostSampleRate = 0.0; // the input's rate, at which the plug-in ran
    int inputChannels = 0;
    int64_t inputFrames = 0;        // frames rendered
    int64_t inputClaimedFrames = 0; // frames the input's header claims
    juce::String inputDamage;       // what was wrong with a damaged input; empty for a whole one

    juce::String outputPath;
    juce::String outputSha256;
    int64_t outputFrames = 0;
    SampleFormat sampleFormat = SampleFormat::pcm24;

    double internalSampleRate = 0.0;
    int latencySamples = 0;
    TransportMode transport = TransportMode::plain;
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool allowDamaged = false;

    int carrierIndex = 0;
    juce::String carrierName;
    bool reproducible = false; // whether the same input and settings give the same bytes

    std::vector<RecordedParameter> parameters; // host order
    juce::MemoryBlock state;                   // the saved state, without the interface language
};

// The record's file for an output: "NAME.json" beside the output NAME (so "a.wav.json"
// for "a.wav", and a WAV and a FLAC of the same name keep their own records).
juce::File recordFileFor (const juce::File& output);

juce::String toJson (const RenderRecord& record);

// Reads a record written by toJson. Throws Refusal saying what is missing or wrong;
// a record never decides where anything is written.
RenderRecord readRecord (const juce::File& file);

juce::String transportName (TransportMode mode);
juce::String sampleFormatName (SampleFormat format);
} // namespace sibilo::render
