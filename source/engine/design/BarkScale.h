#pragma once

namespace sibilo
{
// Bark scale after Traunmüller (1990), with his corrections below 2 Bark and above 20.1 Bark.
double barkFromHz (double hz) noexcept;

// Inverse of barkFromHz. The correction thresholds apply to the Bark value itself.
double hzFromBark (double bark) noexcept;

// Bark value of 0.1 Hz: the floor for band edges.
inline constexpr double lowestEdgeBark = -0.14933738074588035;
} // namespace sibilo
