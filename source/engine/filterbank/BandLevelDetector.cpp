/*
 * Derives a band's detector coefficients from its centre and the rate.
 */
#include "engine/filterbank/BandLevelDetector.h"

#include <numbers>

namespace sibilo
{
DetectorCoefficients designDetector (double centreHz, double rate) noexcept
{
    constexpr double boostCornerHz = 140.0;
    constexpr double slowTimeSeconds = 0.0005;

    DetectorCoefficients d;
    const double t = std::tan (std::numbers::pi * centreHz / rate);
    // At a quarter of the rate t is 1 and the coefficient 0, leaving a plain one-sample delay,
    // which is a quarter period there.
    d.apCoef = (t - 1.0) / (t + 1.0);
    d.slowCoef = std::exp (-1.0 / (slowTimeSeconds * rate));

    const double ratio = boostCornerHz / centreHz;
    // Full boost of 4 up to 140 Hz, then falling with the square of frequency: 1 at 280 Hz.
    d.boost = 4.0 * std::min (1.0, ratio * ratio);
    return d;
}
} // namespace sibilo
