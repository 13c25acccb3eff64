#pragma once

#include "engine/core/NumericConstants.h"

#include <complex>

namespace sibilo
{
// Second-order band-pass section b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct SectionCoefficients
{
    double b0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

struct SectionState
{
    double s1 = 0.0;
    double s2 = 0.0;
};

// One step in transposed direct form II.
inline double runSection (const SectionCoefficients& c, SectionState& s, double x) noexcept
{
    const double y = c.b0 * x + s.s1;
    s.s1 = s.s2 - c.a1 * y;
    s.s2 = -c.b0 * x - c.a2 * y;

    if (s.s1 < sectionFlushThreshold && s.s1 > -sectionFlushThreshold)
        s.s1 = 0.0;
    if (s.s2 < sectionFlushThreshold && s.s2 > -sectionFlushThreshold)
        s.s2 = 0.0;

    return y;
}

// A fourth-order band-pass: two sections in series.
struct PairCoefficients
{
    SectionCoefficients section[2];
};

struct PairState
{
    SectionState section[2];
};

inline double runPair (const PairCoefficients& c, PairState& s, double x) noexcept
{
    return runSection (c.section[1], s.section[1], runSection (c.section[0], s.section[0], x));
}

// The same pair kept field by field across bands (coefficients b0, a1, a2 of section
// 0, then of section 1; states s1, s2 of section 0, then of section 1), at band b.
template <int bands>
inline double runPairAt (const double (&coefficients)[6][bands], double (&state)[4][bands], int b, double x) noexcept
{
    PairCoefficients c;
    PairState s;
    for (int k = 0; k < 2; ++k)
    {
        c.section[k] = { coefficients[3 * k][b], coefficients[3 * k + 1][b], coefficients[3 * k + 2][b] };
        s.section[k] = { state[2 * k][b], state[2 * k + 1][b] };
    }
    const double y = runPair (c, s, x);
    for (int k = 0; k < 2; ++k)
    {
        state[2 * k][b] = s.section[k].s1;
        state[2 * k + 1][b] = s.section[k].s2;
    }
    return y;
}

// A designed band-pass with its own states and what the design reports about it.
struct BandPassPair
{
    PairCoefficients coefficients;
    PairState state;
    double centreHz = 0.0;    // reported centre
    double bandwidthHz = 0.0; // reported -3 dB bandwidth

    double process (double x) noexcept { return runPair (coefficients, state, x); }
    void clearState() noexcept { state = {}; }
};

// |H(e^jw)|^2 of one section, the denominator floored at 1e-30.
double sectionMagnitudeSquared (const SectionCoefficients& c, double omega) noexcept;

// |H(e^jw)|^2 of a pair: the product of both sections' squared magnitudes.
double pairMagnitudeSquared (const PairCoefficients& c, double omega) noexcept;

// Complex response of a pair at z^-1 = cos w - j sin w.
std::complex<double> pairResponse (const PairCoefficients& c, double cosOmega, double sinOmega) noexcept;

// Fourth-order band-pass from the second-order Butterworth low-pass prototype by the
// low-pass to band-pass transformation and the bilinear transform, all frequencies
// pre-warped. A larger widthDivisor gives a narrower band; centreHz <= 0 takes the
// geometric centre of the pre-warped edges. The result has unity gain at its
// reported centre and zeroed states.
void designBandPass (BandPassPair& pair, double loHz, double hiHz, double rate, double widthDivisor,
                     double centreHz) noexcept;
} // namespace sibilo
