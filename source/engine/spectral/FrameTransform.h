#pragma once

#include "engine/simd/TransformPlan.h"

#include <cstdint>
#include <vector>

namespace sibilo
{
// Forward Fourier transform of one real frame of 2^order points (the analysis
// uses 4096 and 8192).
//
// The layout and the arithmetic are those of JUCE's portable transform
// (juce::dsp::FFT::performRealOnlyForwardTransform without a platform library):
// a decimation-in-time mixed-radix transform with radix-4 stages and a final
// radix-2 stage for odd orders, single-precision twiddles, not normalised. Doing
// the same operations in the same order gives the same bits, so the analysis does
// not depend on which library the framework was built with, and the engine needs
// no framework at all. Unlike the framework's version it takes no lock and keeps
// its scratch memory from prepare().
//
// From order 8 up the butterflies run on the widest vectors the processor has
// (TransformPlan.h); each still gets its own inputs and twiddles and does the same
// float operations, so the bins do not depend on the kernel either.
class FrameTransform
{
public:
    // Builds the twiddles and the layout for 2^order points with the widest kernels
    // this processor runs, or with the given ones. May allocate.
    void prepare (int order);
    void prepare (int order, const TransformKernels& kernels);

    int size() const noexcept { return points; }

    // The kernels it was prepared with (null below the kernels' smallest order).
    const TransformKernels* preparedKernels() const noexcept { return kernels; }

    // data holds 2 * size() floats: size() real samples in, size() complex bins out
    // (bin b's real and imaginary parts at 2b and 2b + 1).
    void forward (float* data) noexcept;

    // Bins 0 .. size() / 2 - 1 of size() real samples, their real parts to re and their
    // imaginary parts to im (size() / 2 floats each): the same values forward() gives
    // for these bins, for callers that need only the lower half of a real frame's
    // spectrum (the upper half mirrors it). samples is left as it is.
    void forwardHalf (const float* samples, float* re, float* im) noexcept;

    // The same for samples of which every one from `nonzero` on is exactly zero (a
    // windowed frame padded with zeros), with less work the shorter the frame. Some
    // bin that is zero may come out as -0 where forwardHalf gives +0 or the other way
    // round; every other value is the same, and so is every bin's power.
    void forwardHalf (const float* samples, int nonzero, float* re, float* im) noexcept;

private:
    struct Complex
    {
        float re;
        float im;
    };

    struct Stage
    {
        int radix;
        int length; // butterflies per block
        int stride; // twiddle step
    };

    // Working memory the kernels may load from in whole aligned vectors.
    struct alignas (64) Block
    {
        float values[16];
    };

    void prepareKernelLayout();
    TransformPlan plan() noexcept;

    // Below the kernels' smallest order: one butterfly at a time, the input in
    // digit-reversed order, the bins left in `scratch`.
    void forwardScalar (const float* samples) noexcept;
    void radix4 (Complex* block, int stride, int length) const noexcept;
    void radix2 (Complex* block, int stride, int length) const noexcept;

    int points = 0;
    const TransformKernels* kernels = nullptr; // null below the kernels' smallest order
    std::vector<Complex> twiddles;
    std::vector<Stage> stages;        // innermost first
    std::vector<int32_t> permutation; // output slot k starts from input sample permutation[k]
    std::vector<Complex> scratch;

    // The kernels' layout (TransformPlan.h).
    std::vector<TransformStage> middleStages;
    std::vector<float> middleTwiddles;
    std::vector<int32_t> tiles;
    std::vector<float> lastTwiddles;
    std::vector<Block> rowTwiddles; // 4096 points only
    std::vector<Block> workRe, workIm;
};
} // namespace sibilo
