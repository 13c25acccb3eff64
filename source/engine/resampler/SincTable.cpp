/*
 * Tabulates the non-negative half of the symmetric kernel, which is enough because lookups take
 * distances.
 */
#include "engine/resampler/SincTable.h"

#include <cmath>
#include <numbers>

namespace sibilo
{
void SincTable::build()
{
    using std::numbers::pi;
    constexpr double cutoff = 0.9;

    table.assign ((size_t) size, 0.0f);
    // The formula below is 0/0 at x = 0; its limit there is the cutoff.
    table[0] = (float) cutoff;

    for (int i = 1; i < size; ++i)
    {
        const double x = (double) i / pointsPerSample;
        const double blackman = 0.42 + 0.5 * std::cos (pi * x / halfWidth) + 0.08 * std::cos (2.0 * pi * x / halfWidth);
        table[(size_t) i] = (float) (std::sin (cutoff * pi * x) / (pi * x) * blackman);
    }
}
} // namespace sibilo
