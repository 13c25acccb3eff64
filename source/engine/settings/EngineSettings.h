#pragma once

#include "engine/design/BandLayout.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// Every engine-relevant parameter value, sanitised and in engine units. Taken once
// per block, at prepare and reset, and by the editor for its displays.
struct EngineSettings
{
    int32_t bandCount = 16;
    float startHz = 100.0f;
    float endHz = 10000.0f;
    float inputWidth = 1.0f;  // fraction, 1 = unchanged
    float outputWidth = 1.0f; // fraction, 1 = full stereo
    float attackMs = 0.5f;
    float releaseMs = 5.0f;
    float outputGainDb = -3.0f;
    std::array<float, maxBands> bandGainDb {};
    bool bypass = false;
    bool spectralMode = false;
    int32_t carrier = 0;
    float carrierBandwidth = 100.0f;
    int32_t fftOrder = 9;
    float fftLowMs = 0.0f;
    float requestedRateHz = 384000.0f;
    float bitDepth = 32.0f;
};

// The parameters' raw (denormalised) values, as the host and the editor set them.
struct RawParameterValues
{
    float bands = 22.0f;
    float start = 140.0f;
    float end = 8000.0f;
    float inputWidth = 100.0f;
    float outputWidth = 60.0f;
    float attack = 0.5f;
    float release = 6.0f;
    float gain = -3.0f;
    std::array<float, maxBands> bandGain {};
    float bypass = 0.0f;
    float mode = 0.0f;
    float fftFrame = 2.0f;
    float carrier = 0.0f;
    float fftLowMs = 0.0f;
    float sampleRate = 384000.0f;
    float bitDepth = 32.0f;
    float carrierBandwidth = 86.2f;
};

// Carrier indices that the engine treats specially.
inline constexpr int32_t carrierPinkNoise = 0;
inline constexpr int32_t carrierFixedSeedPink = 1;
inline constexpr int32_t carrierSine = 2;
inline constexpr int32_t carrierLastIndex = 6;

// The seed of "Fixed-seed pink" and the step by which other seeds are drawn.
inline constexpr uint32_t fixedNoiseSeed = 0x8C35A17Du;
inline constexpr uint32_t seedIncrement = 0x9E3779B9u;

// Round half away from zero as the settings snapshot does it: add 0.49999997
// carrying the sign, then truncate.
float roundSettingValue (float value) noexcept;

// Truncation toward zero that maps non-finite values to 0 instead of invoking
// undefined behaviour.
int32_t truncateToInt (float value) noexcept;

EngineSettings convertSettings (const RawParameterValues& raw) noexcept;
} // namespace sibilo
