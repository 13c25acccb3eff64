#pragma once

#include "engine/simd/KernelSet.h"

namespace sibilo
{
struct FilterBank;
struct FilterBankEngine;
struct SpectralEngine;

// The most samples one call of the core handles (an internal-rate chunk).
inline constexpr int maxCoreSamples = 258;

// Where a spectral chunk's level targets change: segment k holds the targets of
// both channels from the previous segment's end to ends[k].
struct LevelSegments
{
    static constexpr int maxSegments = maxCoreSamples / 32 + 2;
    int count = 0;
    int ends[maxSegments] {};
    alignas (64) double targets[maxSegments][2][maxBands];
};

// Scratch memory for running the bands of one engine with the vector kernels: a
// chunk's level targets, the contributions, levels and waveforms of one group of
// bands, the band gains where the chunk starts. The band state itself stays in the engines' lanes.
struct BandWorkspace
{
    LevelSegments levelSegments;
    alignas (64) double contributions[2][maxCoreSamples * laneGroup];
    alignas (64) double levelScratch[2][maxCoreSamples * laneGroup];
    alignas (64) double waveScratch[2][maxCoreSamples * laneGroup];
    alignas (64) double gainStart[maxBands];
};

// Every band of `bank` over samples [0, m) of `input` (cleaned and clamped), with the
// band gains of `gains`: the bands' contributions are added into sums[channel][i] in
// band order, as the per-sample engine adds them, so the sums are bit for bit the
// same; peaks, analysis and carrier states advance as they would there.
void runFilterBankBands (const KernelSet& kernels, FilterBank& bank, const FilterBankEngine& engine,
                         const double* const input[2], int m, const GainRamp& gains, BandWorkspace& workspace,
                         double* const sums[2]) noexcept;

// The same for the spectral engine's bands, whose levels follow the targets of `levels`.
void runSpectralBands (const KernelSet& kernels, SpectralEngine& engine, int n, const LevelSegments& levels,
                       const GainRamp& gains, BandWorkspace& workspace, double* const sums[2]) noexcept;
} // namespace sibilo
