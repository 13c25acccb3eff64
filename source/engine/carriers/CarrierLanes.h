#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/design/BandLayout.h"

#include <cstdint>

namespace sibilo
{
// One output channel's carrier state of every band: the noise generator, the carrier
// band-pass and the oscillator, laid out field by field across bands. This is the
// engines' own storage: the per-sample code reads it at one band's index, the vector
// kernels several bands at a time (so it is plain data, which they may share).
struct alignas (64) CarrierLanes
{
    // The xorshift state (never 0) and the pink filter's memories p0..p6.
    uint32_t noiseState[maxBands];
    double pink[7][maxBands];

    // The carrier band-pass: coefficients in use and the ones they ramp to (b0, a1, a2
    // of section 0, then of section 1), gain and open share with their targets, and
    // the samples left in the ramp (a whole number; 0 when none runs).
    double current[6][maxBands];
    double target[6][maxBands];
    double gain[maxBands];
    double gainTarget[maxBands];
    double openMix[maxBands];
    double openMixTarget[maxBands];
    double rampLeft[maxBands];

    // Section states (s1, s2 of section 0, then of section 1): the noise path, and the
    // band-pass of a periodic carrier of the type now playing and of the one fading out.
    double noisePath[4][maxBands];
    double postNow[4][maxBands];
    double postPrev[4][maxBands];

    // The oscillator: phase (0 <= phase < 1), increment (band centre / rate), and the
    // type crossfade (fade 1 when none runs).
    double phase[maxBands];
    double increment[maxBands];
    double fade[maxBands];
    CarrierType type[maxBands];
    CarrierType previousType[maxBands];
};
} // namespace sibilo
