#pragma once

#include <cstdint>

namespace sibilo
{
// Buffer sizes are powers of two found by doubling from 1.
inline int smallestPowerOfTwoAtLeast (int64_t n) noexcept
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}
} // namespace sibilo
