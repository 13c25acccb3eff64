#pragma once

#include "render/RenderJob.h"
#include "render/Sweep.h"

#include <atomic>
#include <vector>

namespace sibilo::render
{
struct BatchItem
{
    juce::File input;
    juce::File output;
    juce::StringArray assignments; // a sweep's settings, applied after the common ones
};

// The renders for a batch: every audio file among the inputs (folders searched
// recursively for WAV, AIFF and FLAC names; hidden files and folders left out) once
// per sweep point, into the output folder under the input's path below the folder it
// was found in (a file given directly: its name), with the sweep's values added and
// the extension `format` names ("wav", "aiff", "flac"; empty: the input's own).
// Refuses an output folder inside an input folder, a folder without audio files, and
// two renders that would write the same output.
std::vector<BatchItem> planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputFolder,
                                  const juce::String& format, const std::vector<SweepPoint>& sweeps);

// A single INPUT and OUTPUT with sweeps: one render per point, named after OUTPUT.
std::vector<BatchItem> planSweepOfOne (const juce::File& input, const juce::File& output,
                                       const std::vector<SweepPoint>& sweeps);

// The K-th (1-based) of N parts of a batch: every N-th render from the K-th on. Each
// machine of a job array computes the same parts from the same plan (planBatch's
// order is fixed), so together they render each item exactly once.
std::vector<BatchItem> shardOf (const std::vector<BatchItem>& items, int shardIndex, int shardCount);

struct BatchOptions
{
    RenderSettings settings; // common to every render
    bool writeRecord = true;
    bool overwrite = false;
    int jobs = 1;
    bool quiet = false;
    juce::String summaryPrefix; // put before the closing summary ("shard 2/3 of 12 files: ")
    RenderContext context;      // the command line; progress and notes are the batch's own
};

// Renders the items, `jobs` at a time, each with its own processor. A refused input
// is reported and skipped, the others rendered. Returns the exit status: 0 all
// rendered, 2 some skipped, 1 some failed, 130 interrupted (checked between blocks).
int runBatch (const std::vector<BatchItem>& items, const BatchOptions& options, const std::atomic<bool>& interrupted);
} // namespace sibilo::render
