#pragma once

#include <cmath>

namespace sibilo
{
// One-pole coefficient for a time constant in milliseconds at a rate.
inline double timeConstantCoef (double rate, double milliseconds) noexcept
{
    return std::exp (-1.0 / (rate * milliseconds * 0.001));
}

// The 20 ms one-pole smoother of every setting that changes while audio runs
// (band gains, widths, output gain, the bypass crossfade).
inline double parameterSmoothingCoef (double rate) noexcept
{
    return std::exp (-1.0 / (0.02 * rate));
}

inline double smoothTowards (double value, double target, double coef) noexcept
{
    return target + coef * (value - target);
}

// A band gain snaps onto its target once close, so that a settled gain is exact.
inline double smoothBandGain (double gain, double target, double coef) noexcept
{
    const double g = smoothTowards (gain, target, coef);
    return std::abs (g - target) < 1e-8 ? target : g;
}

inline double decibelsToGain (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}

// Linear band gain for a level in dB; -60 dB and below is silence.
inline double bandGainFromDb (double db) noexcept
{
    return db <= -60.0 ? 0.0 : decibelsToGain (db);
}
} // namespace sibilo
