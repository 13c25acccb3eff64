#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/design/BandPass.h"

#include <cstdint>

namespace sibilo
{
// The band-pass of one band's carrier, whose width follows the carrier bandwidth
// setting: narrower below 100, the band layout's reference width at 100, wider
// above and opening towards unfiltered pink noise at the top. A gain keeps the pink
// power through it equal to that through the reference pair.
struct CarrierFilter
{
    BandPassPair reference; // designed at width divisor 1
    double fcRef = 0.0;     // reference pair's reported centre and bandwidth
    double bwRef = 0.0;
    double loHz = 0.0;
    double hiHz = 0.0;
    double rateHz = 48000.0;
    double centreHz = 0.0;

    BandPassPair target;      // coefficients for the current bandwidth, with its report
    PairCoefficients current; // coefficients in use, ramping towards target

    PairState noisePath; // filters the noise
    PairState postNow;   // filters a periodic carrier of the current type
    PairState postPrev;  // ... and of the previous type during a type crossfade

    double bandwidth = 100.0;
    double gain = 1.0;
    double gainTarget = 1.0;
    double openMix = 0.0;
    double openMixTarget = 0.0;
    double referenceEnergy = 1.0;
    int32_t rampLeft = 0;
};

// Sets a band's filter to its reference width: the state a layout design leaves it
// in before the bandwidth in effect is applied.
void initialiseCarrierFilter (CarrierFilter& f, double loHz, double hiHz, double rate, double centreHz,
                              double referenceEnergy) noexcept;

// The bandwidth value the carriers are designed with: 100 for "Sine", otherwise the
// carrier bandwidth setting guarded to 0..200.
double carrierWidthFor (CarrierType carrier, float carrierBandwidth) noexcept;

// What a bandwidth (0..200) makes of a band's carrier filter: the target pair, the
// gain that keeps the reference pink power and the open share.
struct CarrierWidthDesign
{
    double bandwidth = 100.0;
    BandPassPair target;
    double gainTarget = 1.0;
    double openMixTarget = 0.0;
};

// A pure computation from the filter's design (edges, centre, rate, reference pair
// and energy), callable on any thread.
CarrierWidthDesign designCarrierWidth (const CarrierFilter& f, const PinkSpectrumTable& table,
                                       double bandwidth) noexcept;

// Takes a width design as the filter's targets and starts a 10 ms ramp towards them;
// nothing happens when it is the bandwidth already in effect.
void startCarrierWidth (CarrierFilter& f, const CarrierWidthDesign& width) noexcept;

// Ends any ramp at once: the coefficients, gain and open share take their targets.
void jumpToCarrierTargets (CarrierFilter& f) noexcept;

// Designs and starts a bandwidth (0..200); applyNow jumps there instead of ramping.
// Returns at once when it is the bandwidth already designed.
void designCarrierFilter (CarrierFilter& f, const PinkSpectrumTable& table, bool applyNow, double bandwidth) noexcept;

// Only a band's left filter is designed; the right one follows it, ramping from its
// own current values to the same targets.
void mirrorCarrierFilter (const CarrierFilter& left, CarrierFilter& right, bool applyNow) noexcept;

// One noise sample through the carrier filter, with the ramp advanced by one step.
// Inline: it runs once per band, channel and sample.
inline double carrierNoise (CarrierFilter& f, double pink) noexcept
{
    if (f.rampLeft > 0)
    {
        // Linear ramp: each value moves by 1/rampLeft of its remaining distance.
        const double k = 1.0 / f.rampLeft;
        for (int s = 0; s < 2; ++s)
        {
            auto& c = f.current.section[s];
            const auto& t = f.target.coefficients.section[s];
            c.b0 = c.b0 + k * (t.b0 - c.b0);
            c.a1 = c.a1 + k * (t.a1 - c.a1);
            c.a2 = c.a2 + k * (t.a2 - c.a2);
        }
        f.gain = f.gain + k * (f.gainTarget - f.gain);
        f.openMix = f.openMix + k * (f.openMixTarget - f.openMix);
        --f.rampLeft;
    }

    const double y = runPair (f.current, f.noisePath, pink);
    return ((1.0 - f.openMix) * y + f.openMix * pink) * f.gain;
}

// The width divisor for a bandwidth (larger divisor, narrower band).
double carrierWidthDivisor (const CarrierFilter& f, double bandwidth) noexcept;
} // namespace sibilo
