#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sibilo
{
// A value that is not finite takes its documented replacement.
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Every rate the engine runs at: 48 kHz when not finite, then kept within 8..384 kHz.
inline double sanitiseRate (double rate) noexcept
{
    return std::clamp (std::isfinite (rate) ? rate : 48000.0, 8000.0, 384000.0);
}

// Buffer sizes are powers of two found by doubling from 1.
inline int smallestPowerOfTwoAtLeast (int64_t n) noexcept
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace sibilo
