#pragma once

#include <juce_core/juce_core.h>

namespace sibilo::render
{
// The SHA-256 of a file's bytes as 64 lower-case hex digits, read in pieces so that
// any size of file works. Throws when the file cannot be read.
juce::String sha256OfFile (const juce::File& file);
} // namespace sibilo::render
