#pragma once

#include "engine/core/NumericConstants.h"
#include "engine/design/BandPass.h"
#include "engine/filterbank/AnalysisLanes.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
// The envelope of one band and channel: quadrature power from the band-pass output
// and its all-pass partner, two power smoothers, and an attack/release follower.

// What a band design fixes for its detectors (the same for both channels).
struct DetectorCoefficients
{
    double apCoef = 0.0;   // first-order all-pass, a quarter period behind at the band centre
    double slowCoef = 0.0; // the slow power smoother
    double boost = 0.0;    // how much the fast-minus-slow difference speeds up rises and falls
};

DetectorCoefficients designDetector (double centreHz, double rate) noexcept;

// Band b's analysis state of one channel at silence: pair and detector.
inline void clearDetectorState (DetectorLanes& d, int b) noexcept
{
    for (auto& column : d.analysisState)
        column[b] = 0.0;
    d.power[b] = d.level[b] = d.slowPower[b] = d.apIn[b] = d.apOut[b] = 0.0;
}

// One sample of band b's detector: u is the band-pass output; returns the band level.
inline double runDetector (const AnalysisLanes& a, DetectorLanes& d, int b, double u, double powerCoef,
                           double attackCoef, double releaseCoef) noexcept
{
    // First-order all-pass, a quarter period behind u at the band centre.
    double w = a.apCoef[b] * u + d.apIn[b] - a.apCoef[b] * d.apOut[b];
    if (w < sectionFlushThreshold && w > -sectionFlushThreshold)
        w = 0.0;
    d.apIn[b] = u;
    d.apOut[b] = w;

    const double p = (u * u + w * w) / 2.0;

    double power = p + (d.power[b] - p) * powerCoef;
    if (power < powerFlushThreshold)
        power = 0.0;
    d.power[b] = power;

    double slowPower = power + (d.slowPower[b] - power) * a.slowCoef[b];
    if (slowPower < powerFlushThreshold)
        slowPower = 0.0;
    d.slowPower[b] = slowPower;

    // The fast-minus-slow difference speeds up rises and falls; bounded to 3x power.
    const double boosted = power + (power - slowPower) * a.boost[b];
    const double e = boosted < 0.0 ? 0.0 : std::min (boosted, 3.0 * power);
    const double target = std::sqrt (e);

    const double k = d.level[b] < target ? attackCoef : releaseCoef;
    double level = target + (d.level[b] - target) * k;
    if (level < levelFlushThreshold)
        level = 0.0;
    d.level[b] = level;
    return level;
}

// Band b's analysis for one channel and sample: the analysis pair on x, then the detector.
inline double analyseBand (const AnalysisLanes& a, DetectorLanes& d, int b, double x, double powerCoef,
                           double attackCoef, double releaseCoef) noexcept
{
    const double u = runPairAt (a.coefficients, d.analysisState, b, x);
    return runDetector (a, d, b, u, powerCoef, attackCoef, releaseCoef);
}
} // namespace sibilo
