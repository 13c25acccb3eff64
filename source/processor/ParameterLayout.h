#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sibilo
{
inline constexpr int parameterCount = 145;
inline constexpr int parameterVersionHint = 1;

// Parameter IDs. Band gains are "bandGain" followed by the band number 1..128.
namespace ParameterIds
{
inline constexpr const char* bands = "bands";
inline constexpr const char* start = "start";
inline constexpr const char* end = "end";
inline constexpr const char* inputWidth = "inputWidth";
inline constexpr const char* outputWidth = "outputWidth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* gain = "gain";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* mode = "mode";
inline constexpr const char* fftSize = "fftSize";
inline constexpr const char* fftFrame = "fftFrame";
inline constexpr const char* carrier = "carrier";
inline constexpr const char* fftLowMs = "fftLowMs";
inline constexpr const char* sampleRate = "sampleRate";
inline constexpr const char* bitDepth = "bitDepth";
inline constexpr const char* carrierBandwidth = "carrierBandwidth";
} // namespace ParameterIds

juce::String bandGainId (int bandNumber);

juce::StringArray modeChoices();
juce::StringArray fftSizeChoices();
juce::StringArray fftFrameChoices();
juce::StringArray carrierChoices();

// All 145 parameters in host order: the creation order is the host's parameter order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace sibilo
