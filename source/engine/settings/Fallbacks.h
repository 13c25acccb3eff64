#pragma once

#include <algorithm>
#include <cmath>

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
} // namespace sibilo
