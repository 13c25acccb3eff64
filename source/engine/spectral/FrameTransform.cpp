#include "engine/spectral/FrameTransform.h"

#include "engine/simd/KernelSet.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sibilo
{
namespace
{
// Complex product as the compiler expands a single-precision complex multiply:
// (ac - bd) + (ad + bc) j.
struct ComplexOps
{
    template <typename C>
    static C mul (C a, C b) noexcept
    {
        return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
    }
    template <typename C>
    static C add (C a, C b) noexcept
    {
        return { a.re + b.re, a.im + b.im };
    }
    template <typename C>
    static C sub (C a, C b) noexcept
    {
        return { a.re - b.re, a.im - b.im };
    }
};
} // namespace

void FrameTransform::prepare (int order)
{
    prepare (order, widestKernelSet().transform);
}

void FrameTransform::prepare (int order, const TransformKernels& chosen)
{
    points = 1 << order;
    const int n = points;

    // Twiddles e^(-2 pi j i / n): the first quarter from the library functions in
    // double, the rest by symmetry, exactly as the reference transform builds them.
    twiddles.assign ((size_t) n, Complex { 0.0f, 0.0f });
    const double step = -2.0 * std::numbers::pi / (double) n;
    for (int i = 0; i < n / 4; ++i)
    {
        const double phase = i * step;
        twiddles[(size_t) i] = { (float) std::cos (phase), (float) std::sin (phase) };
    }
    for (int i = n / 4; i < n / 2; ++i)
    {
        const auto other = twiddles[(size_t) (i - n / 4)];
        twiddles[(size_t) i] = { other.im, -other.re };
    }
    twiddles[(size_t) n / 2] = { -1.0f, 0.0f };
    for (int i = n / 2; i < n; ++i)
    {
        const auto mirror = twiddles[(size_t) (n - i)];
        twiddles[(size_t) i] = { mirror.re, -mirror.im };
    }

    // Radix-4 stages while four divides what is left, then one radix-2 stage.
    std::vector<int> radices;
    for (int left = n; left > 1;)
    {
        const int radix = left % 4 == 0 ? 4 : 2;
        radices.push_back (radix);
        left /= radix;
    }

    // Stage l (outermost first) combines blocks of length[l] into blocks of
    // radix[l] * length[l], with twiddle stride equal to the product of the radices
    // outside it.
    stages.clear();
    int stride = 1;
    int length = n;
    for (const int radix : radices)
    {
        length /= radix;
        stages.push_back ({ radix, length, stride });
        stride *= radix;
    }

    // Decimation in time: output slot k of the innermost blocks reads the input
    // sample whose mixed-radix digits are k's digits reversed.
    permutation.assign ((size_t) n, 0);
    for (int k = 0; k < n; ++k)
    {
        int rest = k;
        int source = 0;
        int blockSize = n;
        for (const auto& stage : stages)
        {
            blockSize /= stage.radix;
            const int digit = rest / blockSize;
            rest %= blockSize;
            source += digit * stage.stride;
        }
        permutation[(size_t) k] = source;
    }

    // Innermost stage first.
    std::vector<Stage> innermostFirst (stages.rbegin(), stages.rend());
    stages = innermostFirst;

    kernels = order >= smallestKernelOrder ? &chosen : nullptr;
    scratch.assign (kernels != nullptr ? 0 : (size_t) n, Complex { 0.0f, 0.0f });
    if (kernels != nullptr)
        prepareKernelLayout();
}

void FrameTransform::prepareKernelLayout()
{
    const int n = points;
    const int count = (int) stages.size();

    // The kernels keep every value at the input sample its output slot starts from.
    std::vector<int32_t> slotAt ((size_t) n);
    for (int k = 0; k < n; ++k)
        slotAt[(size_t) permutation[(size_t) k]] = k;

    // The twiddles of the butterfly whose first point is at `point` in stage s: its
    // offset in its block, times 1, 2 and 3 strides.
    const auto twiddlesOf = [&] (int point, const Stage& s) {
        const int i = slotAt[(size_t) point] % s.length;
        std::array<Complex, 3> w {};
        for (int m = 1; m <= 3; ++m)
            w[(size_t) m - 1] = twiddles[(size_t) (m * i * s.stride)];
        return w;
    };

    // Between the first stage and the last two, butterflies combine points `stride`
    // apart in runs of four strides (the digit reversal puts a stage's twiddle step
    // and its span in the layout at the same distance).
    middleStages.clear();
    middleTwiddles.clear();
    for (int t = 1; t < count - 2; ++t)
    {
        const auto& s = stages[(size_t) t];
        middleStages.push_back ({ s.stride, s.length, (int32_t) middleTwiddles.size() });
        for (int g = 0; g < s.length; ++g)
            for (const auto& w : twiddlesOf (4 * s.stride * g, s))
            {
                middleTwiddles.push_back (w.re);
                middleTwiddles.push_back (w.im);
            }
    }

    // The last two stages work on tiles of 16 points; tile `tiles[c]` ends as bins
    // c + j * n / 16.
    constexpr int tile = 16;
    const int tileCount = n / tile;
    const auto& nextToLast = stages[(size_t) count - 2];
    const auto& last = stages[(size_t) count - 1];
    tiles.assign ((size_t) tileCount, 0);
    lastTwiddles.assign ((size_t) tileCount * lastTwiddleRows, 0.0f);
    for (int t = 0; t < tileCount; ++t)
        tiles[(size_t) slotAt[(size_t) (tile * t)]] = t;

    for (int c = 0; c < tileCount; ++c)
    {
        const int start = tile * tiles[(size_t) c];
        float* column = lastTwiddles.data() + (size_t) (c / tile) * lastTwiddleRows * tile + c % tile;
        int row = 0;
        const auto put = [&] (const std::array<Complex, 3>& w) {
            for (const auto& z : w)
            {
                column[tile * row++] = z.re;
                column[tile * row++] = z.im;
            }
        };
        put (twiddlesOf (start, nextToLast));
        for (int q = 0; q < 4; ++q)
            put (twiddlesOf (start + 4 * q, last));
    }

    // The row layout of 4096 points: lane l stands for the positions 1024 (l % 4) +
    // 256 (l / 4) + v, v the row.
    rowTwiddles.clear();
    if (n == rowLayoutPoints && count == 6 && stages[1].length == 4)
    {
        rowTwiddles.assign ((size_t) rowTwiddleSets * 6, Block {});
        const auto lanePoint = [] (int l) { return 1024 * (l % 4) + 256 * (l / 4); };

        // The second stage's butterfly of lane l has real inputs and gives output
        // l / 4 of four. Each output is a sum of the same products as the full
        // butterfly's, the terms that the butterfly subtracts turned into products
        // with a negated twiddle (x - y z is exactly x + y (-z)); see the kernel.
        for (int l = 0; l < rowLanes; ++l)
        {
            const auto w = twiddlesOf (lanePoint (l), stages[1]);
            const float w1re = w[0].re, w1im = w[0].im, w2re = w[1].re, w2im = w[1].im, w3re = w[2].re, w3im = w[2].im;
            const std::array<std::array<float, 6>, 4> byOutput { {
                { w2re, w1re, w3re, w2im, w1im, w3im },
                { -w2re, w1im, -w3im, -w2im, -w1re, w3re },
                { w2re, -w1re, -w3re, w2im, -w1im, -w3im },
                { -w2re, -w1im, w3im, -w2im, w1re, -w3re },
            } };
            for (int row = 0; row < 6; ++row)
                rowTwiddles[(size_t) row].values[l] = byOutput[(size_t) l / 4][(size_t) row];
        }

        size_t row = 6;
        for (int t = 2; t < count; ++t)
        {
            const auto& s = stages[(size_t) t];
            for (int g = 0; g < rowLayoutPoints / rowLanes / (4 * s.stride); ++g, row += 6)
                for (int l = 0; l < rowLanes; ++l)
                {
                    const auto w = twiddlesOf (lanePoint (l) + 4 * s.stride * g, s);
                    for (int m = 0; m < 3; ++m)
                    {
                        rowTwiddles[row + 2 * (size_t) m].values[l] = w[(size_t) m].re;
                        rowTwiddles[row + 2 * (size_t) m + 1].values[l] = w[(size_t) m].im;
                    }
                }
        }
    }

    workRe.assign ((size_t) n / tile, Block {});
    workIm.assign ((size_t) n / tile, Block {});
}

TransformPlan FrameTransform::plan() noexcept
{
    TransformPlan p;
    p.points = points;
    p.radix2First = stages.front().radix == 2;
    p.middleStages = (int32_t) middleStages.size();
    p.middle = middleStages.data();
    p.middleTwiddles = middleTwiddles.data();
    p.tiles = tiles.data();
    p.lastTwiddles = lastTwiddles.data();
    p.rowTwiddles = rowTwiddles.empty() ? nullptr : rowTwiddles.data()->values;
    p.re = workRe.data()->values;
    p.im = workIm.data()->values;
    return p;
}

void FrameTransform::radix4 (Complex* data, int stride, int length) const noexcept
{
    using C = ComplexOps;
    const Complex* tw = twiddles.data();

    for (int i = 0; i < length; ++i)
    {
        Complex* d = data + i;
        const auto s0 = C::mul (d[length], tw[(size_t) i * stride]);
        const auto s1 = C::mul (d[2 * length], tw[(size_t) i * 2 * stride]);
        const auto s2 = C::mul (d[3 * length], tw[(size_t) i * 3 * stride]);
        const auto s3 = C::add (s0, s2);
        const auto s4 = C::sub (s0, s2);
        const auto s5 = C::sub (d[0], s1);

        auto d0 = C::add (d[0], s1);
        d[2 * length] = C::sub (d0, s3);
        d0 = C::add (d0, s3);
        d[0] = d0;
        d[length] = { s5.re + s4.im, s5.im - s4.re };
        d[3 * length] = { s5.re - s4.im, s5.im + s4.re };
    }
}

void FrameTransform::radix2 (Complex* data, int stride, int length) const noexcept
{
    using C = ComplexOps;
    const Complex* tw = twiddles.data();

    for (int i = 0; i < length; ++i)
    {
        const auto s = C::mul (data[length + i], tw[(size_t) i * stride]);
        data[length + i] = C::sub (data[i], s);
        data[i] = C::add (data[i], s);
    }
}

void FrameTransform::forward (float* data) noexcept
{
    if (kernels != nullptr)
    {
        kernels->forward (plan(), data, data);
        return;
    }

    forwardScalar (data);
    std::memcpy (data, scratch.data(), sizeof (Complex) * (size_t) points);
}

void FrameTransform::forwardHalf (const float* samples, float* re, float* im) noexcept
{
    if (kernels != nullptr)
    {
        kernels->forwardHalf (plan(), samples, re, im);
        return;
    }

    forwardScalar (samples);
    for (int b = 0; b < points / 2; ++b)
    {
        re[b] = scratch[(size_t) b].re;
        im[b] = scratch[(size_t) b].im;
    }
}

void FrameTransform::forwardHalf (const float* samples, int nonzero, float* re, float* im) noexcept
{
    if (kernels != nullptr)
    {
        kernels->forwardHalfLeading (plan(), samples, nonzero, re, im);
        return;
    }

    forwardHalf (samples, re, im);
}

void FrameTransform::forwardScalar (const float* samples) noexcept
{
    const int n = points;
    Complex* work = scratch.data();

    for (int k = 0; k < n; ++k)
        work[k] = { samples[permutation[(size_t) k]], 0.0f };

    for (const auto& stage : stages)
    {
        const int blockSize = stage.radix * stage.length;
        for (int start = 0; start < n; start += blockSize)
        {
            if (stage.radix == 4)
                radix4 (work + start, stage.stride, stage.length);
            else
                radix2 (work + start, stage.stride, stage.length);
        }
    }
}
} // namespace sibilo
