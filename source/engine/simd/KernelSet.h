#pragma once

#include "engine/simd/BandJobs.h"
#include "engine/simd/ConversionJob.h"
#include "engine/simd/TransformPlan.h"

#include <string_view>

namespace sibilo
{
// The engine's vector kernels for one instruction set: one source (Kernels.cpp)
// compiled once per set, for the baseline every x86-64 or arm64 processor has and,
// on x86-64, for AVX2 and AVX-512. Every kernel gives the straightforward code's
// results bit for bit, so the choice changes the speed only.
struct KernelSet
{
    const char* name; // "baseline", "AVX2", "AVX-512"
    int lanes;        // doubles per vector

    // The band work of both engines for a group of bands over a run of samples.
    void (*filterBankGroup) (const BandGroupJob&) noexcept;
    void (*spectralGroup) (const BandGroupJob&) noexcept;

    // Adds a group's contributions (laneGroup per sample, the first `bands` in use) to
    // each sample's sum, in band order.
    void (*addBandSums) (const double* contributions, int bands, int samples, double* sums) noexcept;

    // The spectral analysis: the warped tap lines and the narrow bands' points.
    void (*tapLineBatch) (const TapLineJob&) noexcept;
    int tapLineSamples; // the batch tapLineBatch takes at most, up to TapLineJob::maxSamples
    void (*narrowBandPoints) (const NarrowBandJob&) noexcept;
    void (*binPowers) (const BinPowerJob&) noexcept;

    TransformKernels transform;
    ConverterKernels converter;
};

// The widest set this processor runs, found once.
const KernelSet& widestKernelSet() noexcept;

// Every set built into this program that this processor runs, widest first; returns
// how many there are (tests and the benchmark compare them).
int availableKernelSets (const KernelSet** out, int capacity) noexcept;

// The set of that name if this processor runs it, else nullptr.
const KernelSet* kernelSetNamed (std::string_view name) noexcept;
} // namespace sibilo
