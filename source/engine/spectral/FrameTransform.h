#pragma once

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
class FrameTransform
{
public:
    // Builds the twiddles and the input permutation for 2^order points. May allocate.
    void prepare (int order);

    int size() const noexcept { return points; }

    // data holds 2 * size() floats: size() real samples in, size() complex bins out
    // (bin b's real and imaginary parts at 2b and 2b + 1).
    void forward (float* data) noexcept;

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

    void radix4 (Complex* block, int stride, int length) const noexcept;
    void radix2 (Complex* block, int stride, int length) const noexcept;

    int points = 0;
    std::vector<Complex> twiddles;
    std::vector<int32_t> permutation; // output slot k starts from input sample permutation[k]
    std::vector<Stage> stages;        // innermost first
    std::vector<Complex> scratch;
};
} // namespace sibilo
