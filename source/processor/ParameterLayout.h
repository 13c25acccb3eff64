#pragma once

#include "engine/settings/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sibilo
{
juce::String bandGainId (int bandNumber);

// All 145 parameters of the parameter table as JUCE parameters, in host order: the
// creation order is the host's parameter order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace sibilo
