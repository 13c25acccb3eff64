#pragma once

#include "engine/carriers/CarrierFilter.h"
#include "engine/carriers/CarrierOscillator.h"
#include "engine/carriers/NoiseSource.h"
#include "engine/design/BandLayout.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// The carrier half of one band, per output channel (0 left, 1 right): a noise
// generator, the carrier band-pass and the periodic oscillator. Both analysis
// engines hold 128 of these and drive them through the functions below; they
// differ only in the normalisation they apply to the noise.
struct CarrierVoice
{
    NoiseSource noise[2];
    CarrierFilter filter[2];
    CarrierOscillator oscillator[2];
};

using CarrierVoices = std::array<CarrierVoice, maxBands>;

// What a layout design fixes for one band's carrier: its edges and centre and the
// reference pair on them at the reference width, with the pink energy that pair
// passes. A pure computation, so a layout can be designed away from the voices.
struct CarrierBandDesign
{
    BandPassPair reference;
    double loHz = 0.0;
    double hiHz = 0.0;
    double centreHz = 0.0;
    double rate = 48000.0;
    double referenceEnergy = 1.0;
};

CarrierBandDesign designCarrierBand (double loHz, double hiHz, double centreHz, double rate,
                                     double pinkTableRate) noexcept;

// The carrier filter of a band design at a bandwidth: what applying that bandwidth at
// once after the layout design gives. Pure.
CarrierWidthDesign designBandWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                    double bandwidth) noexcept;

// Puts a band design into a voice: the left filter reset to the reference width and
// copied to the right channel. The engine tunes the oscillators and applies the
// bandwidth in effect afterwards (applyCarrierWidth with applyNow).
void installCarrierBand (CarrierVoice& voice, const CarrierBandDesign& design) noexcept;

// A band design and its width into a voice, as a layout design leaves it: reset to
// the reference width, then at the width at once, both channels, oscillators tuned.
void installCarrierBandAt (CarrierVoice& voice, const CarrierBandDesign& design, const CarrierWidthDesign& width,
                           double increment) noexcept;

// Designs the left filter of bands [0, count) for a bandwidth and mirrors it to the
// right; without applyNow the coefficients ramp there over 10 ms.
void applyCarrierWidth (CarrierVoices& voices, int count, const PinkSpectrumTable& table, bool applyNow,
                        double bandwidth) noexcept;

// Summed power of the reference carrier pairs of bands [0, count) at angle omega,
// at least 1: where neighbouring carrier bands overlap, dividing by its square root
// keeps their summed power at a band centre from exceeding unity.
double carrierOverlapPower (const CarrierBandDesign* designs, int count, double omega) noexcept;

// Seeds every band's two noise generators (all 128, in use or not) from one seed.
void reseedCarriers (CarrierVoices& voices, uint32_t seed) noexcept;

// Clears both channels' filter states and oscillators of every band, keeping the
// noise and the designs.
void resetCarriers (CarrierVoices& voices, CarrierType carrier) noexcept;

// One band's carrier sample for one channel, before its level and band gain; the
// normalisation scales the noise only. Inline: it runs per band, channel and sample.
inline double carrierSample (CarrierVoice& voice, int channel, CarrierType type, double normalisation) noexcept
{
    const double pink = nextPink (voice.noise[channel]);
    const double noise = carrierNoise (voice.filter[channel], pink) * normalisation;
    return renderCarrier (voice.oscillator[channel], type, voice.filter[channel], noise);
}
} // namespace sibilo
