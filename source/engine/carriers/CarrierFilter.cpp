/*
 * Turns a bandwidth value into a band-pass, gain and open share for one band, and moves filters
 * towards them. carrierWidthDivisor gives the narrowing that designCarrierWidth passes to the
 * band-pass design before matching the pink energy. The result becomes the left filter's targets,
 * mirrorCarrierFilter copies them to the right one, and carrierNoise ramps towards them. The
 * reference pair, fcRef and bwRef must be set before initialiseCarrierFilter, which copies the
 * pair and leaves the other two alone.
 */
#include "engine/carriers/CarrierFilter.h"

#include "engine/design/PinkResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sibilo
{
namespace
{
constexpr double referenceBandwidth = 100.0;
constexpr int rampEnergyPoints = 64;

// Pink power through (1 - m) G + m, G the pair's response, summed over the table.
double mixedPinkEnergy (const PinkSpectrumTable& table, const PairCoefficients& c, double openMix) noexcept
{
    double e = 0.0;
    for (int i = 0; i < PinkSpectrumTable::size; ++i)
    {
        const auto g = pairResponse (c, table.cosOmega[(size_t) i], table.sinOmega[(size_t) i]);
        // The open path is added to the complex response before squaring, as carrierNoise adds the
        // two signals, so their phase counts. At openMix 1 the term is the table weight alone.
        e += table.weight[(size_t) i] * std::norm ((1.0 - openMix) * g + openMix);
    }
    return e;
}
} // namespace

void initialiseCarrierFilter (CarrierFilter& f, double loHz, double hiHz, double rate, double centreHz,
                              double referenceEnergy) noexcept
{
    f.loHz = loHz;
    f.hiHz = hiHz;
    f.rateHz = rate;
    f.centreHz = centreHz;
    f.target = f.reference;
    f.current = f.reference.coefficients;
    f.noisePath = {};
    f.postNow = {};
    f.postPrev = {};
    f.bandwidth = referenceBandwidth;
    f.gain = f.gainTarget = 1.0;
    f.openMix = f.openMixTarget = 0.0;
    f.referenceEnergy = referenceEnergy;
    f.rampLeft = 0;
}

double carrierWidthFor (CarrierType carrier, float carrierBandwidth) noexcept
{
    if (carrier == CarrierType::sine)
        return referenceBandwidth;

    // std::clamp would let a NaN through, and as NaN differs from every stored bandwidth, each
    // call would design again.
    if (! std::isfinite (carrierBandwidth))
        return referenceBandwidth;

    return std::clamp ((double) carrierBandwidth, 0.0, 200.0);
}

double carrierWidthDivisor (const CarrierFilter& f, double bandwidth) noexcept
{
    // Every 10 above the reference halves the divisor: 110 gives 1/2, 200 gives 1/1024.
    if (bandwidth >= referenceBandwidth)
        return std::exp2 (-(bandwidth - referenceBandwidth) / 10.0);

    // Below 50 an extra narrowing brings even wide bands to a Q of at least 16 at 0.
    double h = 0.03 * (bandwidth - referenceBandwidth);
    if (bandwidth < 50.0)
    {
        const double shape = 1.0 - bandwidth / 50.0;
        // h is the log2 of the width ratio, -3 at bandwidth 0. With fcRef and bwRef both 1000 Hz
        // the extra term is 1 there, so h is -4 and the width 62.5 Hz, a Q of 16. Bands no wider
        // than half their centre get no extra, since an eighth of their width is already that
        // narrow. Squaring shape lets the extra set in smoothly at 50.
        h -= std::max (0.0, std::log2 (2.0 * f.bwRef / f.fcRef)) * shape * shape;
    }

    const double wanted = std::exp2 (h) * f.bwRef;
    const auto prewarp = [&f] (double hz) { return std::tan (std::numbers::pi * hz / f.rateHz); };
    const double tRef = prewarp (f.fcRef);
    // By the tangent difference rule, edges the wanted width apart around fcRef lie (1 + tRef^2) *
    // prewarp (wanted) apart once prewarped; the divisor is the layout's prewarped width over
    // that.
    return (prewarp (f.hiHz) - prewarp (f.loHz)) / ((1.0 + tRef * tRef) * prewarp (wanted));
}

CarrierWidthDesign designCarrierWidth (const CarrierFilter& f, const PinkSpectrumTable& table,
                                       double bandwidth) noexcept
{
    CarrierWidthDesign d;
    d.bandwidth = bandwidth;
    designBandPass (d.target, f.loHz, f.hiHz, f.rateHz, carrierWidthDivisor (f, bandwidth), f.centreHz);
    // Zero up to 190, 0.5 at 195, 1 at 200.
    d.openMixTarget = std::clamp ((bandwidth - 190.0) / 10.0, 0.0, 1.0);

    if (bandwidth == referenceBandwidth)
    {
        d.gainTarget = 1.0;
    }
    else
    {
        double energy;
        // pinkBandEnergy takes the pair without an open share, so a partly open filter needs the
        // table sum, as does a band at least as wide as its centre frequency.
        if (d.openMixTarget == 0.0 && f.fcRef > d.target.bandwidthHz)
            energy = pinkBandEnergy (table.rate, d.target, rampEnergyPoints);
        else
            energy = mixedPinkEnergy (table, d.target.coefficients, d.openMixTarget);

        // The root turns a power ratio into an amplitude: a quarter of the reference energy gives
        // a gain of 2. The floor keeps the division finite.
        d.gainTarget = std::sqrt (f.referenceEnergy / std::max (1e-12, energy));
    }
    return d;
}

void startCarrierWidth (CarrierFilter& f, const CarrierWidthDesign& width) noexcept
{
    if (width.bandwidth == f.bandwidth)
        return;

    f.bandwidth = width.bandwidth;
    // The values in use stay untouched, so a change in mid-ramp continues from where the filter is
    // now.
    f.target = width.target;
    f.openMixTarget = width.openMixTarget;
    f.gainTarget = width.gainTarget;

    const auto rampLength = (int32_t) (0.01 * f.rateHz);
    f.rampLeft = rampLength >= 2 ? rampLength : 1;
}

void jumpToCarrierTargets (CarrierFilter& f) noexcept
{
    f.current = f.target.coefficients;
    f.gain = f.gainTarget;
    f.openMix = f.openMixTarget;
    f.rampLeft = 0;
}

void designCarrierFilter (CarrierFilter& f, const PinkSpectrumTable& table, bool applyNow, double bandwidth) noexcept
{
    if (bandwidth != f.bandwidth)
        startCarrierWidth (f, designCarrierWidth (f, table, bandwidth));

    if (applyNow)
        jumpToCarrierTargets (f);
}

void mirrorCarrierFilter (const CarrierFilter& left, CarrierFilter& right, bool applyNow) noexcept
{
    if (right.bandwidth == left.bandwidth)
        return;

    right.bandwidth = left.bandwidth;
    right.target = left.target;
    right.target.state = {};
    right.gainTarget = left.gainTarget;
    right.openMixTarget = left.openMixTarget;
    // Sharing the count lets both channels arrive on the same sample. If the left filter has
    // jumped, this is 0, so applyNow must be true here too for the right one to reach its targets.
    right.rampLeft = left.rampLeft;

    if (applyNow)
    {
        right.current = right.target.coefficients;
        right.gain = right.gainTarget;
        right.openMix = right.openMixTarget;
        right.rampLeft = 0;
    }
}

} // namespace sibilo
