/*
 * Moves carrier designs into the lanes of both channels and clears or seeds the running state. A
 * band enters through installCarrierBand; later widths go through designCarrierFilter, which
 * computes one design and hands it to startCarrierWidth as targets for both channels. The
 * per-sample step then ramps the current values there, unless jumpToCarrierTargets sets them at
 * once. The bandwidth stored per band tells whether its targets already fit a request.
 */
#include "engine/carriers/CarrierBank.h"

#include "engine/carriers/NoiseSource.h"

namespace sibilo
{
namespace
{
void setColumns (double (&columns)[6][maxBands], int b, const PairCoefficients& c) noexcept
{
    for (int s = 0; s < 2; ++s)
    {
        columns[3 * s][b] = c.section[s].b0;
        columns[3 * s + 1][b] = c.section[s].a1;
        columns[3 * s + 2][b] = c.section[s].a2;
    }
}

void clearStates (double (&states)[4][maxBands], int b) noexcept
{
    for (auto& column : states)
        column[b] = 0.0;
}
} // namespace

void installCarrierBand (CarrierBank& bank, int b, const CarrierBandDesign& design, const CarrierWidthDesign& width,
                         double increment) noexcept
{
    // The design goes in before startCarrierWidth, which reads its rate for the ramp length. With
    // the reference bandwidth stored too, a width equal to it returns early and leaves the
    // reference targets set below.
    bank.design[(size_t) b] = design;
    bank.bandwidth[(size_t) b] = referenceBandwidth;
    for (auto& c : bank.channel)
    {
        setColumns (c.current, b, design.reference.coefficients);
        setColumns (c.target, b, design.reference.coefficients);
        clearStates (c.noisePath, b);
        clearStates (c.postNow, b);
        clearStates (c.postPrev, b);
        c.gain[b] = c.gainTarget[b] = 1.0;
        c.openMix[b] = c.openMixTarget[b] = 0.0;
        c.rampLeft[b] = 0.0;
        c.increment[b] = increment;
    }

    startCarrierWidth (bank, b, width);
    jumpToCarrierTargets (bank, b);
}

void startCarrierWidth (CarrierBank& bank, int b, const CarrierWidthDesign& width) noexcept
{
    if (width.bandwidth == bank.bandwidth[(size_t) b])
        return;

    bank.bandwidth[(size_t) b] = width.bandwidth;
    // At 48000 Hz this is 480 samples.
    const auto rampLength = (int32_t) (0.01 * bank.design[(size_t) b].rate); // 10 ms
    for (auto& c : bank.channel)
    {
        setColumns (c.target, b, width.target.coefficients);
        c.gainTarget[b] = width.gainTarget;
        c.openMixTarget[b] = width.openMixTarget;
        // At least one step must remain: with 1, carrierNoise moves the whole distance at once,
        // while 0 would leave the current values off their targets.
        c.rampLeft[b] = rampLength >= 2 ? rampLength : 1;
    }
}

void jumpToCarrierTargets (CarrierBank& bank, int b) noexcept
{
    for (auto& c : bank.channel)
    {
        for (int i = 0; i < 6; ++i)
            c.current[i][b] = c.target[i][b];
        c.gain[b] = c.gainTarget[b];
        c.openMix[b] = c.openMixTarget[b];
        c.rampLeft[b] = 0.0;
    }
}

void designCarrierFilter (CarrierBank& bank, int b, const PinkSpectrumTable& table, bool applyNow,
                          double bandwidth) noexcept
{
    if (bandwidth != bank.bandwidth[(size_t) b])
        startCarrierWidth (bank, b, designCarrierWidth (bank.design[(size_t) b], table, bandwidth));

    // Outside the comparison above, so applyNow also ends a ramp still running towards an
    // unchanged bandwidth.
    if (applyNow)
        jumpToCarrierTargets (bank, b);
}

void applyCarrierWidth (CarrierBank& bank, int count, const PinkSpectrumTable& table, bool applyNow,
                        double bandwidth) noexcept
{
    for (int b = 0; b < count; ++b)
        designCarrierFilter (bank, b, table, applyNow, bandwidth);
}

void reseedCarriers (CarrierBank& bank, uint32_t seed) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& c = bank.channel[ch];
        for (int b = 0; b < maxBands; ++b)
        {
            // A zero state would stay zero through the xorshift steps and hold the white noise at
            // -1. The pink memories are cleared as well, or the first samples would still depend
            // on the earlier noise.
            c.noiseState[b] = noiseSeed (seed, b, ch);
            for (auto& memory : c.pink)
                memory[b] = 0.0;
        }
    }
}

void resetCarriers (CarrierBank& bank, CarrierType carrier) noexcept
{
    for (auto& c : bank.channel)
        for (int b = 0; b < maxBands; ++b)
        {
            clearStates (c.noisePath, b);
            clearStates (c.postNow, b);
            clearStates (c.postPrev, b);
            for (int i = 0; i < 6; ++i)
                c.current[i][b] = c.target[i][b];
            c.gain[b] = c.gainTarget[b];
            c.openMix[b] = c.openMixTarget[b];
            c.rampLeft[b] = 0.0;
            c.phase[b] = 0.0;
            // Equal types and a full fade keep renderCarrier from starting a crossfade when the
            // next sample asks for this same type.
            c.type[b] = c.previousType[b] = carrier;
            c.fade[b] = 1.0;
        }
}
} // namespace sibilo
