#pragma once

#include "engine/carriers/CarrierLanes.h"
#include "engine/carriers/CarrierOscillator.h"
#include "engine/design/BandPass.h"
#include "engine/design/PinkResponse.h"

#include <algorithm>
#include <cstdint>

namespace sibilo
{
// One band's carrier for one channel and one sample, read from and written to the
// carrier lanes at the band's index: the straightforward per-sample form that the
// vector kernels reproduce bit for bit, and which the engines run where the kernels
// do not (the reference path, bands that are not in step). Inline: it runs once per
// band, channel and sample.

// The band's next pink noise sample: one xorshift step, then the pink filter.
inline double nextPink (CarrierLanes& c, int b) noexcept
{
    uint32_t state = c.noiseState[b];
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c.noiseState[b] = state;

    constexpr double twoToMinus23 = 1.0 / 8388608.0;
    const double w = (double) (state >> 8) * twoToMinus23 - 1.0;

    auto& p = c.pink;
    for (int k = 0; k < 6; ++k)
        p[k][b] = pinkPoles[k].pole * p[k][b] + pinkPoles[k].numerator * w;

    const double pink =
        (p[0][b] + p[1][b] + p[2][b] + p[3][b] + p[4][b] + p[5][b] + p[6][b] + pinkDirect * w) * pinkScale;
    p[6][b] = pinkDelayed * w;
    return pink;
}

// One noise sample through the carrier band-pass, with the coefficient ramp advanced
// by one step: each value moves by 1/rampLeft of its remaining distance.
inline double carrierNoise (CarrierLanes& c, int b, double pink) noexcept
{
    if (c.rampLeft[b] > 0.0)
    {
        const double k = 1.0 / c.rampLeft[b];
        for (int i = 0; i < 6; ++i)
            c.current[i][b] = c.current[i][b] + k * (c.target[i][b] - c.current[i][b]);
        c.gain[b] = c.gain[b] + k * (c.gainTarget[b] - c.gain[b]);
        c.openMix[b] = c.openMix[b] + k * (c.openMixTarget[b] - c.openMix[b]);
        c.rampLeft[b] -= 1.0;
    }

    const double y = runPairAt (c.current, c.noisePath, b, pink);
    return ((1.0 - c.openMix[b]) * y + c.openMix[b] * pink) * c.gain[b];
}

namespace carrierDetail
{
// Periodic types with harmonics pass the carrier band-pass, blended with the open
// share like the noise.
inline double postFiltered (CarrierLanes& c, int b, CarrierType type, double y, double (&state)[4][maxBands]) noexcept
{
    if (! passesCarrierBandPass (type))
        return y;

    return y * c.openMix[b] + (1.0 - c.openMix[b]) * runPairAt (c.current, state, b, y);
}
} // namespace carrierDetail

// The carrier sample of type t (x is the band's filtered noise): the waveform through
// the post band-pass (types 3..6), crossfaded over 96 samples after a type change;
// advances the phase, which runs whatever the type.
inline double renderCarrier (CarrierLanes& c, int b, CarrierType t, double x) noexcept
{
    t = carrierTypeFromIndex ((int32_t) t);

    if (t != c.type[b])
    {
        c.previousType[b] = c.type[b];
        c.type[b] = t;
        c.fade[b] = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            c.postPrev[k][b] = c.postNow[k][b];
            c.postNow[k][b] = 0.0;
        }
    }

    const double a = c.phase[b];
    const double dt = c.increment[b];
    double y = carrierDetail::postFiltered (c, b, c.type[b], waveformSample (a, dt, c.type[b], x), c.postNow);

    if (c.fade[b] < 1.0)
    {
        const double previous = carrierDetail::postFiltered (c, b, c.previousType[b],
                                                             waveformSample (a, dt, c.previousType[b], x), c.postPrev);
        y = y * c.fade[b] + previous * (1.0 - c.fade[b]);
    }

    c.fade[b] = std::min (c.fade[b] + 1.0 / carrierCrossfadeSamples, 1.0);
    if (c.fade[b] > fadeFinished)
        c.fade[b] = 1.0;

    c.phase[b] += dt;
    if (c.phase[b] >= 1.0)
        c.phase[b] -= 1.0;

    return y;
}

// One band's carrier sample for one channel, before its level and band gain; the
// normalisation scales the noise only.
inline double carrierSample (CarrierLanes& c, int b, CarrierType type, double normalisation) noexcept
{
    const double pink = nextPink (c, b);
    const double noise = carrierNoise (c, b, pink) * normalisation;
    return renderCarrier (c, b, type, noise);
}
} // namespace sibilo
