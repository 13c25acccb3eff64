#pragma once

#include <juce_core/juce_core.h>

namespace sibilo
{
// How the editor shows values and reads typed ones. The parameters carry no text
// functions of their own; hosts see the framework's plain numbers.

// "140 Hz", "1000 Hz" (999.6 rounds), "8.00k Hz", "44.1k Hz".
juce::String formatFrequency (double hz);
// The leading number, in kHz when the text has a "k" or "K" anywhere ("8k", "8.00k Hz").
double parseFrequency (const juce::String& text);

// The carrier bandwidth as a factor of the reference width ("0.751x", "1.00x"), or
// the words for the two ends ("Narrow" at 0, "Open" at 200).
juce::String formatBandwidth (double value, int languageIndex);
// A factor back to the 0..200 scale; the narrow word gives 0, and text without a
// positive number (the open word included) gives 200.
double parseBandwidth (const juce::String& text);

// Band gain in dB with one decimal, "-inf" at the silent end (-60 dB).
juce::String formatBandGain (double db);
double parseBandGain (const juce::String& text);

// The low-band analysis budget: the automatic word at exactly 0, else "12.5 ms".
juce::String formatLowDelay (double ms, int languageIndex);

// "32.0 bit".
juce::String formatBitDepth (double bits);

// The text's leading number; 0 when it has none ("Auto").
double parseNumber (const juce::String& text);

// --- The channel bank's labels ---

// Band numbers from 1, at least two digits: "01", "10", "128".
juce::String formatBandNumber (int bandIndex);
// A band centre without unit: "140", "1000" (999.6 rounds), "1.2k".
juce::String formatCentreLabel (double hz);
// A fader's tooltip: its band's frequency span and how to draw across bands.
juce::String faderTooltip (double lowerEdgeHz, double upperEdgeHz, int languageIndex);

// --- Lines painted above the bank ---

// "LF analysis 12.3 ms / 512 taps" in spectral mode, the filter bank's name otherwise.
juce::String analysisLine (bool spectralMode, float spectralDelayMs, int spectralTaps, int languageIndex);
// The reported latency in milliseconds ("PDC 10.7 ms"); an unprepared host rate
// (0 or less) counts as 48 kHz.
juce::String latencyLine (int latencySamples, double sampleRate);
} // namespace sibilo
