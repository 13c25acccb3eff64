#pragma once

#include <juce_core/juce_core.h>

namespace sibilo::render
{
// Reads a saved state from what `--state` names and returns the plug-in's own state
// block (what the processor's getStateInformation writes). Throws Refusal when it
// cannot be read or holds no state of this plug-in.
juce::MemoryBlock readSavedState (const juce::File& fileOrFolder);

// The plug-in's own state block from the bytes of a saved state, `origin` naming
// where they came from in messages. Throws Refusal for anything else.
juce::MemoryBlock savedStateFromBytes (const juce::MemoryBlock& bytes, const juce::String& origin);

// Writes the plug-in's own state block to `target`, replacing it whole.
void writeSavedState (const juce::MemoryBlock& state, const juce::File& target);
} // namespace sibilo::render
