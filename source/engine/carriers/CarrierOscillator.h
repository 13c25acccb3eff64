#pragma once

#include "engine/carriers/CarrierFilter.h"
#include "engine/carriers/CarrierType.h"
#include "engine/carriers/CarrierWaves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace sibilo
{
// Phase and type state of one band's periodic carrier, for one channel.
struct CarrierOscillator
{
    double phase = 0.0;     // 0 <= phase < 1
    double increment = 0.0; // band centre / rate, clamped to 1e-7..0.45
    double fade = 1.0;      // type crossfade position; 1 when none runs
    CarrierType type = CarrierType::pinkNoise;
    CarrierType previousType = CarrierType::pinkNoise; // faded out while fade < 1
};

inline constexpr int carrierCrossfadeSamples = 96;

// Band centre over rate, kept below Nyquist and away from 0 so the corrections stay defined.
double oscillatorIncrement (double centreHz, double rate) noexcept;

// Clears a channel's carrier filter states and oscillator, keeping noise and designs.
void resetCarrierState (CarrierFilter& f, CarrierOscillator& o, CarrierType carrier) noexcept;

// The functions below run once per band, channel and sample, so they are inline.

namespace carrierDetail
{
using std::numbers::pi;

constexpr double sqrt3 = 1.7320508075688772;

// polyBLEP: removes the aliasing of a unit step at phase 0 (Välimäki et al.).
inline double polyBlep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

// Integrated polyBLEP: the same correction for a corner (a step in slope).
inline double polyBlamp (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double u = 1.0 - t / dt;
        return u * u * u / 3.0;
    }
    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt + 1.0;
        return u * u * u / 3.0;
    }
    return 0.0;
}

} // namespace carrierDetail

// The carrier type's waveform at the oscillator's phase, with unit RMS; the noise
// types return x. Does not advance the phase.
inline double waveformSample (const CarrierOscillator& o, CarrierType type, double x) noexcept
{
    const double a = o.phase;
    const double dt = o.increment;
    const double b = a < 0.5 ? a + 0.5 : a - 0.5;

    using carrierDetail::polyBlamp;
    using carrierDetail::polyBlep;
    switch (type)
    {
        case CarrierType::sine: return sineCarrierWave (a);
        case CarrierType::triangle:
            return (1.0 - 4.0 * std::abs (a - 0.5) + 4.0 * dt * (polyBlamp (a, dt) - polyBlamp (b, dt)))
                   * carrierDetail::sqrt3;
        case CarrierType::square: return (a < 0.5 ? 1.0 : -1.0) + polyBlep (a, dt) - polyBlep (b, dt);
        case CarrierType::sawtooth: return (2.0 * a - 1.0 - polyBlep (a, dt)) * carrierDetail::sqrt3;
        case CarrierType::halfSine: return halfSineCarrierWave (a, dt);
        case CarrierType::pinkNoise:
        case CarrierType::fixedSeedPink: break;
    }
    return x;
}

namespace carrierDetail
{
// Periodic types with harmonics pass the carrier band-pass, blended with the open
// share like the noise.
inline double postFiltered (CarrierType type, double y, CarrierFilter& f, PairState& state) noexcept
{
    if (! passesCarrierBandPass (type))
        return y;

    return y * f.openMix + (1.0 - f.openMix) * runPair (f.current, state, y);
}
} // namespace carrierDetail

// The carrier sample of type t: the waveform through the filter's post band-pass
// (types 3..6), crossfaded over 96 samples after a type change; advances the phase.
inline double renderCarrier (CarrierOscillator& o, CarrierType t, CarrierFilter& f, double x) noexcept
{
    t = carrierTypeFromIndex ((int32_t) t);

    if (t != o.type)
    {
        o.previousType = o.type;
        o.type = t;
        o.fade = 0.0;
        f.postPrev = f.postNow;
        f.postNow = {};
    }

    double y = carrierDetail::postFiltered (o.type, waveformSample (o, o.type, x), f, f.postNow);

    if (o.fade < 1.0)
    {
        const double previous =
            carrierDetail::postFiltered (o.previousType, waveformSample (o, o.previousType, x), f, f.postPrev);
        y = y * o.fade + previous * (1.0 - o.fade);
    }

    o.fade = std::min (o.fade + 1.0 / carrierCrossfadeSamples, 1.0);
    if (o.fade > 0.999999999999)
        o.fade = 1.0;

    o.phase += o.increment;
    if (o.phase >= 1.0)
        o.phase -= 1.0;

    return y;
}
} // namespace sibilo
