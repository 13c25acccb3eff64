#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace sibilo::testing
{
// Saved states to start fuzzing from and to replay: this version's states (defaults,
// every value changed, another language), states of earlier versions that need
// migrating, and a few near misses. Made with the processor itself.
std::vector<std::pair<juce::String, juce::MemoryBlock>> seedStates();
} // namespace sibilo::testing
