#pragma once

#include <cstdint>

namespace sibilo
{
// A run of output samples of one sample-rate converter (SampleRateConverter.h), for
// the kernels compiled once per instruction set. Plain data only: the kernels must
// share nothing else with the rest of the program.
//
// Output o is sum_k w(o, k) x[newest[o] - k] / sum_k w(o, k) over k = 0 .. taps - 1,
// where w(o, k) is the windowed sinc, linearly interpolated from its table, at
// |scale (offset[o] - k) + centre| kernel samples, and only the taps k < fill[o] take
// a sample (the older ones are not there yet). Each of the three sums runs in tap
// order, k = 0, 1, 2, ...
struct ConversionJob
{
    const float* table = nullptr; // the kernel at pointsPerSample points per kernel sample
    double pointsPerSample = 0.0;
    double tableEnd = 0.0; // the first point beyond the kernel's support: weight 0 from here
    double centre = 0.0;
    double scale = 1.0;
    int taps = 0;

    const float* history = nullptr; // left and right samples interleaved
    int count = 0;
    const double* offset = nullptr;
    const int32_t* newest = nullptr;
    const int32_t* fill = nullptr;

    float* left = nullptr;
    float* right = nullptr;
};

struct ConverterKernels
{
    const char* name;
    int lanes; // output samples computed side by side
    void (*convert) (const ConversionJob&) noexcept;
};

// The widest converter kernels this processor runs, chosen once.
const ConverterKernels& converterKernels() noexcept;

// Every converter kernel built into this program that this processor can run (for tests).
int availableConverterKernels (const ConverterKernels** out, int capacity) noexcept;
} // namespace sibilo
