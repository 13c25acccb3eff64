#include "engine/carriers/CarrierOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{

double oscillatorIncrement (double centreHz, double rate) noexcept
{
    return std::clamp (centreHz / rate, 1e-7, 0.45);
}

} // namespace sibilo

namespace sibilo
{
namespace
{
using std::numbers::pi;
} // namespace

double sineCarrierWave (double a) noexcept
{
    return std::sin (2.0 * pi * a) * std::numbers::sqrt2;
}

// The series of the half-wave-rectified sine without its mean 1/pi: harmonic k lies
// at 2k times the band centre, so only those below half the rate are summed, never
// more than 64; the cosines come from the Chebyshev recurrence.
double halfSineCarrierWave (double a, double dt) noexcept
{
    const auto harmonics = (int32_t) (halfSineHarmonicBound / (2.0 * dt));
    double v = 0.5 * std::sin (2.0 * pi * a);

    if (harmonics >= 1)
    {
        const int count = std::min (harmonics, maxHalfSineHarmonics);
        const double c = std::cos (4.0 * pi * a);
        double previous = 1.0; // T0
        double currentT = c;   // T1
        double sum = 0.0;

        for (int k = 1; k <= count; ++k)
        {
            sum += currentT / (4.0 * k * k - 1.0);
            const double next = 2.0 * c * currentT - previous;
            previous = currentT;
            currentT = next;
        }
        v -= 2.0 / pi * sum;
    }

    return v / halfSineDeviation;
}
} // namespace sibilo
