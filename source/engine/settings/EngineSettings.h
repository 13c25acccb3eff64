#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/design/BandLayout.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// Every engine-relevant parameter value in engine units, taken once per block, at
// prepare and reset, and by the editor for its displays (convertSettings).
//
// A default-constructed record is the engines' neutral record, the one they are
// built with before any snapshot reaches them; it is not the parameters' defaults,
// which live in the parameter table (defaultRawValues()).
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
    CarrierType carrier = CarrierType::pinkNoise;
    float carrierBandwidth = 100.0f;
    int32_t fftOrder = 9; // analysis frame of 2^fftOrder taps, 7..12
    float fftLowMs = 0.0f;
    float requestedRateHz = 384000.0f;
    float bitDepth = 32.0f;
};

// The parameters' raw (denormalised) values, as the host and the editor set them:
// a count, 0/1, a choice index or a physical value. Filled from the parameter table.
struct RawParameterValues
{
    float bands = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    float inputWidth = 0.0f;
    float outputWidth = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float gain = 0.0f;
    std::array<float, maxBands> bandGain {};
    float bypass = 0.0f;
    float mode = 0.0f;
    float fftFrame = 0.0f;
    float carrier = 0.0f;
    float fftLowMs = 0.0f;
    float sampleRate = 0.0f;
    float bitDepth = 0.0f;
    float carrierBandwidth = 0.0f;
};
} // namespace sibilo
