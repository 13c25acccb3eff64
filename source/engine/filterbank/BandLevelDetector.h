#pragma once

#include <algorithm>
#include <cmath>

namespace sibilo
{
// Envelope of one band and channel: quadrature power from the band-pass output and
// its all-pass partner, two power smoothers, and an attack/release follower.
struct BandLevelDetector
{
    double power = 0.0;
    double level = 0.0;
    double slowPower = 0.0;
    double apIn = 0.0;
    double apOut = 0.0;
    double apCoef = 0.0;
    double slowCoef = 0.0;
    double boost = 0.0;
};

inline constexpr double powerFlushThreshold = 1e-20;
inline constexpr double levelFlushThreshold = 1e-12;

void designDetector (BandLevelDetector& d, double centreHz, double rate) noexcept;

inline void clearDetectorState (BandLevelDetector& d) noexcept
{
    d.power = d.level = d.slowPower = d.apIn = d.apOut = 0.0;
}

// One sample: u is the band-pass output; returns the band level.
inline double runDetector (BandLevelDetector& d, double u, double powerCoef, double attackCoef,
                           double releaseCoef) noexcept
{
    // First-order all-pass, a quarter period behind u at the band centre.
    double w = d.apCoef * u + d.apIn - d.apCoef * d.apOut;
    if (w < 1e-25 && w > -1e-25)
        w = 0.0;
    d.apIn = u;
    d.apOut = w;

    const double p = (u * u + w * w) / 2.0;

    d.power = p + (d.power - p) * powerCoef;
    if (d.power < powerFlushThreshold)
        d.power = 0.0;

    d.slowPower = d.power + (d.slowPower - d.power) * d.slowCoef;
    if (d.slowPower < powerFlushThreshold)
        d.slowPower = 0.0;

    // The fast-minus-slow difference speeds up rises and falls; bounded to 3x power.
    const double boosted = d.power + (d.power - d.slowPower) * d.boost;
    const double e = boosted < 0.0 ? 0.0 : std::min (boosted, 3.0 * d.power);
    const double target = std::sqrt (e);

    const double k = d.level < target ? attackCoef : releaseCoef;
    d.level = target + (d.level - target) * k;
    if (d.level < levelFlushThreshold)
        d.level = 0.0;

    return d.level;
}
} // namespace sibilo
