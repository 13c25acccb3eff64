/*
 * Designs the band-pass and make-up gain of one carrier band for a given bandwidth value.
 * designCarrierBand fixes the reference pair once and stores the pink energy it passes;
 * designCarrierWidth then keeps the same edges, changes only the width divisor and scales the
 * result to that stored energy. The energies compare like with like only when pinkTableRate and
 * the table's rate are the same.
 */
#include "engine/carriers/CarrierWidth.h"

#include "engine/design/PinkResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sibilo
{
namespace
{
// The reference energy is worked out once per band design, so it can afford more points than the
// estimate made for each new width.
constexpr int referenceEnergyPoints = 512;
constexpr int rampEnergyPoints = 64;

// Pink power through (1 - m) G + m, G the pair's response, summed over the table.
double mixedPinkEnergy (const PinkSpectrumTable& table, const PairCoefficients& c, double openMix) noexcept
{
    double e = 0.0;
    for (int i = 0; i < PinkSpectrumTable::size; ++i)
    {
        const auto g = pairResponse (c, table.cosOmega[(size_t) i], table.sinOmega[(size_t) i]);
        // The mix is made on the complex responses before squaring, so the phase of G counts. At a
        // mix of 1 every term is just its weight.
        e += table.weight[(size_t) i] * std::norm ((1.0 - openMix) * g + openMix);
    }
    return e;
}
} // namespace

CarrierBandDesign designCarrierBand (double loHz, double hiHz, double centreHz, double rate,
                                     double pinkTableRate) noexcept
{
    CarrierBandDesign d;
    designBandPass (d.reference, loHz, hiHz, rate, 1.0, centreHz);
    d.loHz = loHz;
    d.hiHz = hiHz;
    d.centreHz = centreHz;
    d.rate = rate;
    d.referenceEnergy = pinkBandEnergy (pinkTableRate, d.reference, referenceEnergyPoints);
    return d;
}

double carrierWidthFor (CarrierType carrier, float carrierBandwidth) noexcept
{
    if (carrier == CarrierType::sine)
        return referenceBandwidth;

    // Tested before the clamp, which would pass a NaN through; an infinite setting also gives the
    // reference width, not an end of the range.
    if (! std::isfinite (carrierBandwidth))
        return referenceBandwidth;

    return std::clamp ((double) carrierBandwidth, 0.0, 200.0);
}

double carrierWidthDivisor (const CarrierBandDesign& band, double bandwidth) noexcept
{
    // Every 10 above 100 halves the divisor: 100 gives exactly 1, 110 gives 0.5 and 200 gives
    // 1/1024.
    if (bandwidth >= referenceBandwidth)
        return std::exp2 (-(bandwidth - referenceBandwidth) / 10.0);

    const double fcRef = band.reference.centreHz;
    const double bwRef = band.reference.bandwidthHz;

    // Below 50 an extra narrowing brings even wide bands to a Q of at least 16 at 0.
    double h = 0.03 * (bandwidth - referenceBandwidth);
    if (bandwidth < 50.0)
    {
        // With centre and width both 1000 Hz, bandwidth 0 gives h = -3 - 1 = -4 and a wanted width
        // of 62.5 Hz, a sixteenth of the centre. The square lets the extra term set in smoothly at
        // 50.
        const double shape = 1.0 - bandwidth / 50.0;
        h -= std::max (0.0, std::log2 (2.0 * bwRef / fcRef)) * shape * shape;
    }

    const double wanted = std::exp2 (h) * bwRef;
    const auto prewarp = [&band] (double hz) { return std::tan (std::numbers::pi * hz / band.rate); };
    const double tRef = prewarp (fcRef);
    // 1 + tRef^2 is the slope of the tangent at the centre, so the divisor is the prewarped span
    // of the edges over that of the wanted width.
    return (prewarp (band.hiHz) - prewarp (band.loHz)) / ((1.0 + tRef * tRef) * prewarp (wanted));
}

CarrierWidthDesign designCarrierWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                       double bandwidth) noexcept
{
    CarrierWidthDesign d;
    d.bandwidth = bandwidth;
    designBandPass (d.target, band.loHz, band.hiHz, band.rate, carrierWidthDivisor (band, bandwidth), band.centreHz);
    // Closed up to 190, half open at 195, fully open at 200.
    d.openMixTarget = std::clamp ((bandwidth - 190.0) / 10.0, 0.0, 1.0);

    if (bandwidth == referenceBandwidth)
    {
        d.gainTarget = 1.0;
    }
    else
    {
        double energy;
        // The short estimate takes no open share, so an opening filter, or one at least as wide as
        // its centre, is summed over the whole table.
        if (d.openMixTarget == 0.0 && band.reference.centreHz > d.target.bandwidthHz)
            energy = pinkBandEnergy (table.rate, d.target, rampEnergyPoints);
        else
            energy = mixedPinkEnergy (table, d.target.coefficients, d.openMixTarget);

        // The ratio is one of powers, hence the root; the floor keeps the gain finite when almost
        // nothing passes.
        d.gainTarget = std::sqrt (band.referenceEnergy / std::max (1e-12, energy));
    }
    return d;
}

CarrierWidthDesign designBandWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                    double bandwidth) noexcept
{
    // At the reference width the filter keeps its reference pair as it is.
    if (bandwidth == referenceBandwidth)
    {
        CarrierWidthDesign same;
        same.target = band.reference;
        // The copy brings the pair's filter state along, and a design must start from silence.
        // Gain 1 and open share 0 are the defaults.
        same.target.clearState();
        return same;
    }
    return designCarrierWidth (band, table, bandwidth);
}

double carrierOverlapPower (const CarrierBandDesign* designs, int count, double omega) noexcept
{
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += pairMagnitudeSquared (designs[k].reference.coefficients, omega);
    return std::max (sum, 1.0);
}
} // namespace sibilo
