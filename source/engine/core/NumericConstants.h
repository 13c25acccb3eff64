#pragma once

namespace sibilo
{
// Numbers the per-sample code and the vector kernels share. Constants only: the
// kernels are compiled once per instruction set and share no code with the rest.

// Tiny values are set to exactly 0, so that silence never leaves denormals behind:
// filter section states (and the detector's all-pass), power smoothers, levels.
inline constexpr double sectionFlushThreshold = 1e-25;
inline constexpr double powerFlushThreshold = 1e-20;
inline constexpr double levelFlushThreshold = 1e-12;

// A smoothed band gain snaps onto its target once this close, so a settled gain is exact.
inline constexpr double bandGainSnap = 1e-8;

// The periodic carriers' unit-RMS scale for the triangle and sawtooth: sqrt(3).
inline constexpr double sqrt3 = 1.7320508075688772;

// The half-sine carrier: its standard deviation at peak 1, sqrt(1/4 - 1/pi^2), which
// gives it unit RMS; its harmonics (at 2k times the band centre) are summed while
// 2k x increment stays below this bound (just under half the rate), never more than 64.
inline constexpr double halfSineDeviation = 0.3855889214664527;
inline constexpr double halfSineHarmonicBound = 0.499999;
inline constexpr int maxHalfSineHarmonics = 64;

// A change of carrier type crossfades linearly over this many samples; a fade within
// this of 1 counts as finished (the sum of 96 steps of 1/96 is not exactly 1).
inline constexpr int carrierCrossfadeSamples = 96;
inline constexpr double fadeFinished = 0.999999999999;
} // namespace sibilo
