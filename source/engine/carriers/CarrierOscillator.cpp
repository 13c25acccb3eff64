#include "engine/carriers/CarrierOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
using std::numbers::pi;

constexpr double sqrt3 = 1.7320508075688772;
constexpr int maxHalfSineHarmonics = 64;

// Standard deviation of a half-wave-rectified sine of peak 1: sqrt(1/4 - 1/pi^2).
constexpr double halfSineDeviation = 0.3855889214664527;

// polyBLEP: removes the aliasing of a unit step at phase 0 (Välimäki et al.).
double polyBlep (double t, double dt) noexcept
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
double polyBlamp (double t, double dt) noexcept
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

// Half-wave-rectified sine without its mean, harmonics summed only below half the rate.
double halfSine (double a, double dt) noexcept
{
    const auto harmonics = (int32_t) (0.499999 / (2.0 * dt));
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
} // namespace

double oscillatorIncrement (double centreHz, double rate) noexcept
{
    return std::clamp (centreHz / rate, 1e-7, 0.45);
}

double waveformSample (const CarrierOscillator& o, int32_t type, double x) noexcept
{
    const double a = o.phase;
    const double dt = o.increment;
    const double b = a < 0.5 ? a + 0.5 : a - 0.5;

    switch (type)
    {
        case 2: return std::sin (2.0 * pi * a) * std::numbers::sqrt2;
        case 3: return (1.0 - 4.0 * std::abs (a - 0.5) + 4.0 * dt * (polyBlamp (a, dt) - polyBlamp (b, dt))) * sqrt3;
        case 4: return (a < 0.5 ? 1.0 : -1.0) + polyBlep (a, dt) - polyBlep (b, dt);
        case 5: return (2.0 * a - 1.0 - polyBlep (a, dt)) * sqrt3;
        case 6: return halfSine (a, dt);
        default: return x;
    }
}

namespace
{
// Periodic types from the triangle up pass the carrier band-pass, blended with
// the open share like the noise.
double postFiltered (int32_t type, double y, CarrierFilter& f, PairState& state) noexcept
{
    if (type < 3)
        return y;

    return y * f.openMix + (1.0 - f.openMix) * runPair (f.current, state, y);
}
} // namespace

double renderCarrier (CarrierOscillator& o, int32_t t, CarrierFilter& f, double x) noexcept
{
    t = std::clamp (t, 0, 6);

    if (t != o.type)
    {
        o.previousType = o.type;
        o.type = t;
        o.fade = 0.0;
        f.postPrev = f.postNow;
        f.postNow = {};
    }

    double y = postFiltered (o.type, waveformSample (o, o.type, x), f, f.postNow);

    if (o.fade < 1.0)
    {
        const double previous = postFiltered (o.previousType, waveformSample (o, o.previousType, x), f, f.postPrev);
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

void resetCarrierState (CarrierFilter& f, CarrierOscillator& o, int32_t carrier) noexcept
{
    f.noisePath = {};
    f.postNow = {};
    f.postPrev = {};
    f.current = f.target.coefficients;
    f.gain = f.gainTarget;
    f.openMix = f.openMixTarget;
    f.rampLeft = 0;

    o.phase = 0.0;
    o.type = o.previousType = carrier;
    o.fade = 1.0;
}
} // namespace sibilo
