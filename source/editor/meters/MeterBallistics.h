#pragma once

#include <cstdint>

namespace sibilo
{
// How the editor's meters move from one 33 ms timer tick to the next. Levels are
// linear amplitudes.
namespace MeterBallistics
{
inline constexpr float levelFallPerTick = 0.83f; // about 49 dB per second
inline constexpr int32_t holdTicks = 18;         // about 0.6 s
inline constexpr float holdFallPerTick = 0.91f;  // about 25 dB per second
inline constexpr float silentLevel = 0.001f;     // -60 dB
} // namespace MeterBallistics

struct BandMeterState
{
    float shown = 0.0f;    // the level the fader shows
    float hold = 0.0f;     // the held peak
    int32_t holdTicks = 0; // ticks before the held peak starts to fall
};

// One tick of a band meter. In filter-bank mode `published` is the largest level
// since the last tick (taken from the processor) and the shown level falls smoothly
// towards it; in spectral mode it is the current level, shown as it is, and a band
// that falls silent drops its held peak at once.
void advanceBandMeter (BandMeterState& state, float published, bool spectralMode) noexcept;

// One tick of the output peak meter, with `taken` the largest level since the last tick.
float advanceOutputPeak (float shown, float taken) noexcept;
} // namespace sibilo
