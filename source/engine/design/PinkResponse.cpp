/*
 * Evaluates the pink filter's response and uses it to integrate the noise power that a band-pass
 * lets through. The integral is a midpoint sum over an angle rather than over frequency, so narrow
 * bands are resolved without more points.
 */
#include "engine/design/PinkResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
std::complex<double> pinkResponse (double cosOmega, double sinOmega) noexcept
{
    const std::complex<double> z1 (cosOmega, -sinOmega);
    std::complex<double> sum = pinkDirect + pinkDelayed * z1;

    for (const auto& p : pinkPoles)
        sum += p.numerator / (1.0 - p.pole * z1);

    return pinkScale * sum;
}

double pinkBandEnergy (double rate, const BandPassPair& pair, int points) noexcept
{
    using std::numbers::pi;

    // f = a + b tan(theta) crowds the points around the band centre a.
    const double a = pair.centreHz;
    const double b = 0.5 * pair.bandwidthHz;
    // These angles map back to f = 0 and f = rate / 2; both need a bandwidth above zero.
    const double theta0 = std::atan (-a / b);
    const double theta1 = std::atan ((0.5 * rate - a) / b);
    const double step = (theta1 - theta0) / points;

    double sum = 0.0;
    for (int k = 0; k < points; ++k)
    {
        const double theta = theta0 + (k + 0.5) * step;
        const double f = a + b * std::tan (theta);
        const double omega = 2.0 * pi * f / rate;
        const double cosTheta = std::cos (theta);
        const double pink = std::norm (pinkResponse (std::cos (omega), std::sin (omega)));

        // b / cos^2(theta) is df/dtheta, which turns the angle step into hertz.
        sum += whiteNoiseDensity / rate * pink * pairMagnitudeSquared (pair.coefficients, omega) * b
               / (cosTheta * cosTheta) * step;
    }

    // The floor keeps a reciprocal square root of the result finite.
    return std::max (sum, 1e-12);
}
} // namespace sibilo
