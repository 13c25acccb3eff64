#pragma once

#include "engine/carriers/CarrierLanes.h"
#include "engine/carriers/CarrierWidth.h"
#include "engine/carriers/NoiseSource.h"
#include "engine/carriers/PinkSpectrumTable.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// Every band's carriers, for both output channels: the lanes with each channel's
// state, and per band what its layout design fixed and the bandwidth its targets were
// designed for. Both analysis engines hold one and drive it through the functions
// below and the per-sample step (CarrierStep.h); they differ only in the
// normalisation they apply to the noise.
//
// Only the left channel's design is ever made: the right channel takes the same
// targets and ramps towards them from its own values.
struct CarrierBank
{
    CarrierLanes channel[2];
    std::array<CarrierBandDesign, maxBands> design;
    std::array<double, maxBands> bandwidth {}; // the carrier bandwidth value of each band's targets
};

// Puts a band design and its width into band b of both channels, as a layout design
// leaves it: reset to the reference width (section states cleared), then the width at
// once, oscillators tuned. Noise, phases and types run on.
void installCarrierBand (CarrierBank& bank, int b, const CarrierBandDesign& design, const CarrierWidthDesign& width,
                         double increment) noexcept;

// Takes a width design as band b's targets and starts a 10 ms ramp towards them;
// nothing happens when it is the bandwidth already in effect.
void startCarrierWidth (CarrierBank& bank, int b, const CarrierWidthDesign& width) noexcept;

// Ends band b's ramp at once: coefficients, gain and open share take their targets.
void jumpToCarrierTargets (CarrierBank& bank, int b) noexcept;

// Designs band b's carrier filter for a bandwidth (0..200) and starts it; applyNow
// jumps there instead of ramping. Returns at once when it is the bandwidth already in
// effect.
void designCarrierFilter (CarrierBank& bank, int b, const PinkSpectrumTable& table, bool applyNow,
                          double bandwidth) noexcept;

// The same for bands [0, count).
void applyCarrierWidth (CarrierBank& bank, int count, const PinkSpectrumTable& table, bool applyNow,
                        double bandwidth) noexcept;

// Seeds every band's two noise generators (all 128, in use or not) from one seed and
// clears their pink memories.
void reseedCarriers (CarrierBank& bank, uint32_t seed) noexcept;

// Clears both channels' filter states and oscillators of every band (phase 0, the
// given type, no crossfade, no ramp), keeping the noise and the designs.
void resetCarriers (CarrierBank& bank, CarrierType carrier) noexcept;
} // namespace sibilo
