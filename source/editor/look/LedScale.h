#pragma once

#include <cstdint>

namespace sibilo
{
// The LED level meter drawn in every vertical fader: 24 segments of 3 dB from
// -60 dB at the bottom, on a track whose full height spans -60 to +12 dB.
namespace LedScale
{
inline constexpr int segmentCount = 24;
inline constexpr float floorDb = -60.0f;
inline constexpr float segmentDb = 3.0f;
inline constexpr float trackSpanDb = 72.0f;  // -60 .. +12 dB over the track
inline constexpr float silentLevel = 0.001f; // -60 dB: nothing is lit, no hold mark

// The level at which segment k (0 at the bottom) lights.
float segmentLevelDb (int segment) noexcept;

// Red from 0 dB, yellow from -9 dB, the accent green below.
uint32_t segmentColour (int segment) noexcept;

// A linear level in dB, never below the floor.
float levelDb (float level) noexcept;

bool isLit (float meter, int segment) noexcept;

// Whether a held peak draws its mark, and where: the fraction of the track height
// from the top (0 at +12 dB or more, 1 at -60 dB).
bool showsHold (float hold) noexcept;
float holdFractionFromTop (float hold) noexcept;
} // namespace LedScale
} // namespace sibilo
