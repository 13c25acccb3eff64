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
// The weights of one run of `lanes` outputs, kept so that a later run whose outputs
// stand exactly where these stood (the same offsets, the same spacing of their newest
// samples) takes them as they are: they depend on nothing else. At ratios with a
// whole number of host samples per internal sample every output of the down
// converter stands at offset 0, and its weights need computing only once.
struct ConversionMemo
{
    static constexpr int maxLanes = 8;

    const float* table = nullptr; // null: nothing kept yet
    double scale = 0.0;
    int taps = 0;
    int lanes = 0;
    int active = 0;
    double offset[maxLanes] {};
    int32_t spread[maxLanes] {}; // newest sample of each output after the first's
    double den[maxLanes] {};

    double* weights = nullptr; // per sample of the run, one weight per lane
    int capacity = 0;          // samples of room in weights
};

struct ConversionJob
{
    const float* table = nullptr; // the kernel at pointsPerSample points per kernel sample
    double pointsPerSample = 0.0;
    double tableEnd = 0.0; // the first point beyond the kernel's support: weight 0 from here
    double centre = 0.0;
    double scale = 1.0;
    int taps = 0;

    const double* history = nullptr; // left and right samples interleaved
    int count = 0;
    const double* offset = nullptr;
    const int32_t* newest = nullptr;
    const int32_t* fill = nullptr;

    float* left = nullptr;
    float* right = nullptr;

    ConversionMemo* memo = nullptr; // none: every run computes its weights
};

// The converter kernels of one instruction set (part of its KernelSet).
struct ConverterKernels
{
    int lanes; // output samples computed side by side
    void (*convert) (const ConversionJob&) noexcept;
};
} // namespace sibilo
