#pragma once

namespace sibilo
{
// The two waveforms that need the library's sine, out of line so that the scalar
// carrier and the vector kernels (which call these lane by lane) compute them in the
// same code. Unit RMS, at a phase 0 <= a < 1.

// sin(2 pi a) * sqrt 2.
double sineCarrierWave (double phase) noexcept;

// The half-wave-rectified sine without its mean, harmonics summed only below half
// the rate (increment = band centre / rate).
double halfSineCarrierWave (double phase, double increment) noexcept;
} // namespace sibilo
