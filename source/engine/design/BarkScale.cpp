/*
 * Converts between hertz and Bark with one rational formula and a straight-line correction at each
 * end.
 */
#include "engine/design/BarkScale.h"

#include <algorithm>

namespace sibilo
{
double barkFromHz (double hz) noexcept
{
    auto z = 26.81 * hz / (1960.0 + hz) - 0.53;

    if (z < 2.0)
        z = 0.85 * z + 0.3;
    else if (z > 20.1)
        z = 1.22 * z - 4.422;

    return z;
}

double hzFromBark (double bark) noexcept
{
    double t = bark;

    // Each correction maps its own threshold to itself (0.85 * 2 + 0.3 = 2), so the inverse can
    // test the same limits.
    if (bark < 2.0)
        t = (bark - 0.3) / 0.85;
    else if (bark > 20.1)
        t = (bark + 4.422) / 1.22;

    return std::max (0.0, 1960.0 * (t + 0.53) / (26.28 - t));
}
} // namespace sibilo
