#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace sibilo::render
{
// One combination of swept values: the settings to apply and the words they add to
// an output's name.
struct SweepPoint
{
    juce::StringArray assignments; // "ID=VALUE"
    juce::String nameSuffix;       // "_bands=8_carrier=Sine"
};

inline constexpr int maximumSweepRenders = 10000;

// Every combination of the sweeps ("ID=V1,V2,..."), the first sweep varying slowest;
// one empty point without sweeps. Each value is checked against its parameter (the
// state is used as scratch space). Refuses an unknown ID, a value the parameter does
// not take, a parameter swept twice or also given with --set, a value given twice,
// and more than maximumSweepRenders combinations.
std::vector<SweepPoint> planSweeps (juce::AudioProcessorValueTreeState& scratch, const juce::StringArray& sweeps,
                                    const juce::StringArray& settings);

// The output with the suffix before its extension ("out.wav" -> "out_bands=8.wav").
juce::File withNameSuffix (const juce::File& output, const juce::String& suffix);
} // namespace sibilo::render
