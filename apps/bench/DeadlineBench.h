#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sibilo::bench
{
// Plays the processor as a real-time host does, moving heavy parameters every half
// second, and prints each scenario's worst, 99.9th-percentile and median block time
// as a share of the block's deadline (its own duration), at two block sizes.
void printDeadlineTable (const juce::AudioBuffer<float>& input, double sampleRate, double seconds);
} // namespace sibilo::bench
