#pragma once

#include "processor/SibiloProcessor.h"
#include "render/AudioFiles.h"
#include "render/ConsoleReport.h"
#include "render/OfflineRenderer.h"
#include "render/RenderRecord.h"

#include <functional>
#include <memory>

namespace sibilo::render
{
// Everything besides the input that decides what a render produces.
struct RenderSettings
{
    juce::MemoryBlock initialState; // a saved state loaded first; empty for the defaults
    juce::String stateOrigin;       // where it came from, for messages
    juce::StringArray assignments;  // "ID=VALUE", applied in order after the state
    int blockSize = 512;
    SampleFormat sampleFormat = SampleFormat::pcm24;
    double tailSeconds = 0.0;
    TransportMode transport = TransportMode::plain;
    bool allowDamaged = false;
};

// One input rendered to one output.
struct RenderTask
{
    juce::File input;
    juce::File output;
    RenderSettings settings;
    bool writeRecord = true;
    bool replaceExisting = true;      // false: an existing output (or record) is refused
    juce::String expectedInputSha256; // from a record: any other input is refused
    juce::File spectrogram;           // optional PNG of both spectrograms
    juce::File saveState;             // optional state file written after the render
};

// What the surroundings give a render.
struct RenderContext
{
    juce::StringArray commandLine;                              // for the record
    std::function<bool (int64_t done, int64_t total)> progress; // false stops the render
    std::function<void (const juce::String&)> note;             // remarks for the console
};

struct RenderResult
{
    bool completed = false; // false: stopped through the progress callback, nothing written
    RenderSummary summary;
    RenderRecord record; // what was (or, with no record, would have been) written beside the output
};

// A processor of its own for each render. Construction draws the first noise seed
// from the framework's shared random generator, which is not safe across threads, so
// processors are made and destroyed one at a time.
std::unique_ptr<SibiloProcessor, void (*) (SibiloProcessor*)> makeProcessor();

// Loads a saved state into the processor, refusing anything that is not one.
void loadState (SibiloProcessor& processor, const juce::MemoryBlock& state, const juce::String& origin);

// Loads the state (if any) and applies the assignments. Notes a value snapped to its step.
void applyRenderSettings (SibiloProcessor& processor, const RenderSettings& settings,
                          const std::function<void (const juce::String&)>& note);

// The processor's saved state without the interface language: the same settings
// always give the same bytes, and loading them leaves the language alone.
juce::MemoryBlock languageFreeState (SibiloProcessor& processor);

// Renders one file. Throws Refusal for anything about the request or the input that
// rules it out, before anything is written; std::exception for failures on the way
// (nothing is left under the output's name either).
RenderResult renderFile (const RenderTask& task, const RenderContext& context);
} // namespace sibilo::render
