#pragma once

#include "engine/settings/ParameterTable.h"
#include "host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace sibilo::stress
{
// A parameter as the host sees it, with the row of the table that defines it.
struct HostedParameter
{
    juce::AudioProcessorParameter* parameter = nullptr;
    const ParameterSpec* spec = nullptr;
};

// The hosted plug-in's parameters matched to the table by name (formats order and
// number them their own way).
std::vector<HostedParameter> matchParameters (juce::AudioPluginInstance& plugin);

// A host's normalised value in the parameter's plain units. The VST3 host shares the
// plug-in's normalisation; JUCE's LV2 host normalises linearly between the Turtle's
// bounds.
double plainValue (hosttest::Format format, const ParameterSpec& spec, float normalised);

// The host's normalised value for a plain value (the inverse of plainValue).
float normalisedValue (hosttest::Format format, const ParameterSpec& spec, double plain);

// One step of a parameter in plain units: the snapping interval, or 1 for counts,
// choices and switches.
double plainStep (const ParameterSpec& spec);
} // namespace sibilo::stress
