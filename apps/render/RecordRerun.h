#pragma once

#include "render/RenderJob.h"
#include "render/RenderRecord.h"

namespace sibilo::render
{
// The render that makes a record's output again: the recorded settings, block size,
// sample format, tail and transport, and the recorded input unless `input` names
// another file (File() for the recorded one, whose path is taken from the record's
// folder when relative). With `checkInputHash`, an input whose SHA-256 differs from
// the recorded input's is refused when rendered. Refuses a recorded input that is
// not there.
RenderTask taskFromRecord (const juce::File& recordFile, const RenderRecord& record, const juce::File& input,
                           const juce::File& output, bool checkInputHash);

enum class RecordMatch
{
    identical,         // the output's bytes are the recorded output's
    differsAsExpected, // they differ, as they must for a carrier that draws new noise
    differs,           // they differ although the carrier is reproducible
    notCompared        // another input was rendered, so there is nothing to compare
};

struct RecordComparison
{
    RecordMatch match = RecordMatch::notCompared;
    juce::String message; // one line for the user, saying which and why
};

// Compares a render (its record) with the recorded one; `output` is the file written.
RecordComparison compareWithRecord (const RenderRecord& recorded, const RenderRecord& rendered,
                                    const juce::File& output);
} // namespace sibilo::render
