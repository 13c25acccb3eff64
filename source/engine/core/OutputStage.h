#pragma once

#include <cmath>

namespace sibilo
{
// Input to the core: non-finite samples become 0, everything is kept within +-16
// so that no filter state can be driven to infinity.
inline double sanitiseInput (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0;
    return x < -16.0f ? -16.0 : (x > 16.0f ? 16.0 : (double) x);
}

// Passes below 0.85 unchanged; above, approaches but never reaches 1.
inline double softLimit (double y) noexcept
{
    constexpr double knee = 0.85;
    constexpr double range = 0.15;
    const double magnitude = std::abs (y);
    if (magnitude <= knee)
        return y;
    return std::copysign (knee + range * std::tanh ((magnitude - knee) / range), y);
}

struct StereoPair
{
    double left = 0.0;
    double right = 0.0;
};

// Output width w (0 mono, 1 unchanged, 2 double side) with the power of uncorrelated
// channels kept constant, output gain g, then the soft limiter.
inline StereoPair applyOutputStage (double a, double b, double w, double g) noexcept
{
    const double mid = (a + b) / 2.0;
    const double side = (a - b) / 2.0 * w;
    const double norm = std::sqrt (2.0 / (w * w + 1.0));
    return { softLimit ((mid + side) * norm * g), softLimit ((mid - side) * norm * g) };
}

// Rounds every sample to a step of 1 / q, half away from zero (adding the largest
// double below 0.5 avoids rounding twice at exact halves). Nothing happens at 32 bits.
void reduceBitDepth (float* left, float* right, int n, float bitDepth, double q) noexcept;
} // namespace sibilo
