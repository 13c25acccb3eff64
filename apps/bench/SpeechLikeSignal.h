#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace sibilo::bench
{
// A stereo signal with the rhythm and spectrum of speech, made the same way every
// time for a given seed: voiced syllables (a glottal pulse train at a gliding pitch
// through three formant resonators moving between vowels), fricatives (bursts of
// high-passed noise) and pauses between words. The right channel is the left one a
// little later and quieter, as from a talker off centre. Peaks at -6 dBFS.
juce::AudioBuffer<float> makeSpeechLikeSignal (double sampleRate, double seconds, uint32_t seed = 1);
} // namespace sibilo::bench
