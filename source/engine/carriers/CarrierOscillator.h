#pragma once

#include "engine/carriers/CarrierFilter.h"

#include <cstdint>

namespace sibilo
{
// Phase and type state of one band's periodic carrier, for one channel.
struct CarrierOscillator
{
    double phase = 0.0;     // 0 <= phase < 1
    double increment = 0.0; // band centre / rate, clamped to 1e-7..0.45
    double fade = 1.0;      // type crossfade position; 1 when none runs
    int32_t type = 0;
    int32_t previousType = 0;
};

inline constexpr int carrierCrossfadeSamples = 96;

// Band centre over rate, kept below Nyquist and away from 0 so the corrections stay defined.
double oscillatorIncrement (double centreHz, double rate) noexcept;

// The carrier type's waveform at the oscillator's phase, with unit RMS; the noise
// types return x. Does not advance the phase.
double waveformSample (const CarrierOscillator& o, int32_t type, double x) noexcept;

// The carrier sample of type t: the waveform through the filter's post band-pass
// (types 3..6), crossfaded over 96 samples after a type change; advances the phase.
double renderCarrier (CarrierOscillator& o, int32_t t, CarrierFilter& f, double x) noexcept;

// Clears a channel's carrier filter states and oscillator, keeping noise and designs.
void resetCarrierState (CarrierFilter& f, CarrierOscillator& o, int32_t carrier) noexcept;
} // namespace sibilo
