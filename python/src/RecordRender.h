#pragma once

#include "render/RecordRerun.h"

namespace sibilo::python
{
struct RecordRenderResult
{
    render::RenderRecord record;         // of the render just made
    render::RecordComparison comparison; // with the recorded output
    juce::AudioBuffer<float> audio;      // the output as written (the record's sample format)
    double sampleRate = 0.0;
};

// What `sibilo-render --from-record RECORD [INPUT] OUTPUT` does: the recorded input
// (or `input`) rendered again with the record's settings into a file of the recorded
// output's format, then compared byte for byte with the recorded output. With no
// `output`, the file is written to a temporary folder and removed; with one, it and
// its record stay there. Throws render::Refusal for a broken record, a missing input
// or one whose SHA-256 is not the recorded input's (when `checkInputHash`).
RecordRenderResult renderFromRecord (const juce::File& recordFile, const juce::File& input, const juce::File& output,
                                     bool checkInputHash, const juce::StringArray& commandLine);
} // namespace sibilo::python
