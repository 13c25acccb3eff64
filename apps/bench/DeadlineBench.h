#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace sibilo
{
struct KernelSet;
}

namespace sibilo::bench
{
// Plays the processor as a real-time host does, moving heavy parameters every half
// second while another process keeps a core busy, and prints each scenario's worst,
// 99.9th-percentile and median block time as a share of the block's deadline (its own
// duration), at two block sizes, with the audio thread at a real-time priority (when
// the system allows it) and at the ordinary one. Each worst block is named: what it
// installed, and the page faults and involuntary context switches it met.
void printDeadlineTable (const juce::AudioBuffer<float>& input, double sampleRate, double seconds,
                         const KernelSet& kernels);
} // namespace sibilo::bench
