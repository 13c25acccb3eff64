/*
 * Fills the table by stepping up in equal frequency ratios and evaluating the pink filter once at
 * each interval's geometric centre.
 */
#include "engine/carriers/PinkSpectrumTable.h"

#include "engine/design/PinkResponse.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace sibilo
{
void buildPinkSpectrum (PinkSpectrumTable& table, double rate) noexcept
{
    constexpr double lowestHz = 0.01;
    table.rate = rate;

    // Multiplying by r once per interval climbs from 0.01 Hz to half the rate, so the intervals
    // meet without gaps.
    const double r = std::pow (0.5 * rate / lowestHz, 1.0 / PinkSpectrumTable::size);
    double f = lowestHz;

    for (int i = 0; i < PinkSpectrumTable::size; ++i)
    {
        const double next = f * r;
        const double centre = std::sqrt (f * next);
        const double omega = 2.0 * std::numbers::pi * centre / rate;
        const double c = std::cos (omega);
        const double s = std::sin (omega);
        const double power = std::norm (pinkResponse (c, s));

        table.cosOmega[(size_t) i] = c;
        table.sinOmega[(size_t) i] = s;
        // Density times interval width times filter power; a NaN power is stored as infinity too.
        table.weight[(size_t) i] = std::isfinite (power) ? (next - f) * whiteNoiseDensity / rate * power
                                                         : std::numeric_limits<double>::infinity();
        f = next;
    }
}
} // namespace sibilo
