#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/carriers/CarrierWaves.h"
#include "engine/core/NumericConstants.h"

#include <cmath>

namespace sibilo
{
// The periodic carriers: band-limited waveforms at a band's centre. The oscillator's
// state (phase, increment, type crossfade) lives in the carrier lanes
// (CarrierLanes.h); renderCarrier (CarrierStep.h) advances it.

// Band centre over rate, kept below Nyquist and away from 0 so the corrections stay defined.
double oscillatorIncrement (double centreHz, double rate) noexcept;

namespace carrierDetail
{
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

// The carrier type's waveform at phase a (0 <= a < 1) for an oscillator advancing by
// dt a sample, with unit RMS; the noise types return x. Inline: it runs once per
// band, channel and sample.
inline double waveformSample (double a, double dt, CarrierType type, double x) noexcept
{
    const double b = a < 0.5 ? a + 0.5 : a - 0.5; // half a period later

    using carrierDetail::polyBlamp;
    using carrierDetail::polyBlep;
    switch (type)
    {
        case CarrierType::sine: return sineCarrierWave (a);
        case CarrierType::triangle:
            return (1.0 - 4.0 * std::abs (a - 0.5) + 4.0 * dt * (polyBlamp (a, dt) - polyBlamp (b, dt))) * sqrt3;
        case CarrierType::square: return (a < 0.5 ? 1.0 : -1.0) + polyBlep (a, dt) - polyBlep (b, dt);
        case CarrierType::sawtooth: return (2.0 * a - 1.0 - polyBlep (a, dt)) * sqrt3;
        case CarrierType::halfSine: return halfSineCarrierWave (a, dt);
        case CarrierType::pinkNoise:
        case CarrierType::fixedSeedPink: break;
    }
    return x;
}
} // namespace sibilo
