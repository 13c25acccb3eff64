#pragma once

#include "engine/design/BandPass.h"

#include <complex>

namespace sibilo
{
// The carriers' pink filter (Paul Kellett's refined method): six one-pole
// sections plus a direct and a one-sample-delayed term, all scaled by pinkScale.
struct PinkPole
{
    double pole;
    double numerator;
};

inline constexpr PinkPole pinkPoles[6] = {
    { 0.99886, 0.0555179 }, { 0.99332, 0.0750759 }, { 0.969, 0.153852 },
    { 0.8665, 0.3104856 },  { 0.55, 0.5329522 },    { -0.7616, -0.016898 },
};
inline constexpr double pinkDirect = 0.5362;
inline constexpr double pinkDelayed = 0.115926;
inline constexpr double pinkScale = 0.11;

// One-sided power density of uniform white noise in [-1, 1), per hertz, times the rate.
inline constexpr double whiteNoiseDensity = 2.0 / 3.0;

// Response of the pink filter at z^-1 = cos w - j sin w.
std::complex<double> pinkResponse (double cosOmega, double sinOmega) noexcept;

// Power of the program's pink noise after a band-pass pair, integrated from 0 to
// half the rate with `points` points placed densely around the band. At least 1e-12.
double pinkBandEnergy (double rate, const BandPassPair& pair, int points) noexcept;
} // namespace sibilo
