#include "engine/carriers/CarrierBank.h"

#include "engine/design/PinkResponse.h"

#include <algorithm>

namespace sibilo
{
namespace
{
constexpr int referenceEnergyPoints = 512;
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

void installCarrierBand (CarrierVoice& voice, const CarrierBandDesign& design) noexcept
{
    auto& left = voice.filter[0];
    left.reference = design.reference;
    left.fcRef = design.reference.centreHz;
    left.bwRef = design.reference.bandwidthHz;
    initialiseCarrierFilter (left, design.loHz, design.hiHz, design.rate, design.centreHz, design.referenceEnergy);
    voice.filter[1] = left;
}

CarrierWidthDesign designBandWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                    double bandwidth) noexcept
{
    CarrierVoice voice;
    installCarrierBand (voice, band);
    const auto& atReference = voice.filter[0];

    // At the reference width the filter keeps its reference pair as it is.
    if (bandwidth == atReference.bandwidth)
    {
        CarrierWidthDesign same;
        same.bandwidth = atReference.bandwidth;
        same.target = atReference.target;
        same.gainTarget = atReference.gainTarget;
        same.openMixTarget = atReference.openMixTarget;
        return same;
    }
    return designCarrierWidth (atReference, table, bandwidth);
}

void installCarrierBandAt (CarrierVoice& voice, const CarrierBandDesign& design, const CarrierWidthDesign& width,
                           double increment) noexcept
{
    installCarrierBand (voice, design);
    voice.oscillator[0].increment = voice.oscillator[1].increment = increment;

    auto& left = voice.filter[0];
    startCarrierWidth (left, width);
    jumpToCarrierTargets (left);
    mirrorCarrierFilter (left, voice.filter[1], true);
}

void applyCarrierWidth (CarrierVoices& voices, int count, const PinkSpectrumTable& table, bool applyNow,
                        double bandwidth) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& v = voices[(size_t) i];
        designCarrierFilter (v.filter[0], table, applyNow, bandwidth);
        mirrorCarrierFilter (v.filter[0], v.filter[1], applyNow);
    }
}

double carrierOverlapPower (const CarrierBandDesign* designs, int count, double omega) noexcept
{
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += pairMagnitudeSquared (designs[k].reference.coefficients, omega);
    return std::max (sum, 1.0);
}

void reseedCarriers (CarrierVoices& voices, uint32_t seed) noexcept
{
    for (int i = 0; i < maxBands; ++i)
        seedNoisePair (voices[(size_t) i].noise[0], voices[(size_t) i].noise[1], seed, i);
}

void resetCarriers (CarrierVoices& voices, CarrierType carrier) noexcept
{
    for (auto& v : voices)
        for (int ch = 0; ch < 2; ++ch)
            resetCarrierState (v.filter[ch], v.oscillator[ch], carrier);
}
} // namespace sibilo
