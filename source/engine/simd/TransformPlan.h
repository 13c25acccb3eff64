#pragma once

#include <cstdint>

namespace sibilo
{
// A power-of-two transform of a real frame laid out for the vector kernels. Plain
// data only: the kernels are compiled once per instruction set and must share
// nothing else with the rest of the program.
//
// The butterflies are those of a decimation-in-time transform with digit-reversed
// input (FrameTransform.h), but every intermediate value is kept where its input
// sample was, not at its digit-reversed slot. Then each stage but the last two
// combines runs of consecutive points `span` apart, and one set of twiddles serves
// a whole run; the last two stages, whose butterflies span 4 and 1 points, work on
// tiles of 16 points turned across the lanes, and write the bins in order.

// A radix-4 stage whose butterflies combine points `span` apart (span >= 16).
struct TransformStage
{
    int32_t span = 0;
    int32_t groups = 0;       // runs of 4 * span points, each with its own twiddles
    int32_t firstTwiddle = 0; // in TransformPlan::middleTwiddles; per group w1, w2, w3
};

// The twiddles of the last two stages for 16 consecutive tiles (see `tiles`): one
// row of 16 floats, tile after tile, for each of w1.re, w1.im, w2.re, ... w3.im, of
// the next-to-last stage and then of the last stage's four butterflies per tile.
inline constexpr int lastTwiddleRows = 6 * 5;

// A second layout for 4096 points (4^6), for frames that are zero from the first
// quarter on. Write a point's input position in base 4, d5 .. d0. The first two
// stages combine the points that differ in d5 and then in d4: they stay inside a row
// of 16 floats, point 1024 d5 + 256 d4 + v at lane d5 + 4 d4 of row v. Each later
// stage combines whole rows v, v + span, v + 2 span, v + 3 span (span 64, 16, 4, 1),
// and after the last one lane l of row v holds bin 16 r + l, r being v with its four
// digits reversed: no values cross lanes but the samples read at the start, and
// with a frame zero from the first quarter on the first two stages come down to a
// few products per row with per-lane coefficients.
inline constexpr int rowLayoutPoints = 4096;
inline constexpr int rowLanes = 16;

// The layout's twiddles, rows of 16 floats (one value per lane). First the second
// stage's coefficients for real inputs a, b, c, d (the samples 256 apart): a lane's
// output is (a + c A) + (b B + d C), c D + (b E + d F), rows A .. F. Then for the
// stages of span 64, 16, 4 and 1 in turn, 1, 4, 16 and 64 sets of six rows, w1.re,
// w1.im, w2.re, .. w3.im; set g serves rows 4 span g .. 4 span g + span - 1.
inline constexpr int rowTwiddleSets = 1 + 1 + 4 + 16 + 64;

struct TransformPlan
{
    int32_t points = 0;
    bool radix2First = false; // odd orders: the first stage is radix 2 over span points / 2
    int32_t middleStages = 0;
    const TransformStage* middle = nullptr;
    const float* middleTwiddles = nullptr; // (re, im) pairs

    // tiles[c]: the tile of 16 points (points 16 t .. 16 t + 15) whose bins are
    // c + j * points / 16, j = 0 .. 15.
    const int32_t* tiles = nullptr;
    const float* lastTwiddles = nullptr; // lastTwiddleRows * 16 floats per 16 tiles

    const float* rowTwiddles = nullptr; // rowTwiddleSets * 6 rows; null unless points == rowLayoutPoints

    float* re = nullptr; // working memory, points floats each, 64-byte aligned
    float* im = nullptr;
};

// The transform kernels of one instruction set (part of its KernelSet).
struct TransformKernels
{
    int lanes; // floats per vector

    // samples: points real samples. bins: 2 * points floats, bin b at 2 b (real) and
    // 2 b + 1 (imaginary). bins may be samples.
    void (*forward) (const TransformPlan&, const float* samples, float* bins) noexcept;

    // Bins 0 .. points / 2 - 1 only, real and imaginary parts in separate arrays.
    void (*forwardHalf) (const TransformPlan&, const float* samples, float* re, float* im) noexcept;

    // As forwardHalf, for samples that are all exactly zero from `nonzero` on: the same
    // bins but for the sign of a zero one, with less work for short frames.
    void (*forwardHalfLeading) (const TransformPlan&, const float* samples, int32_t nonzero, float* re,
                                float* im) noexcept;
};

// The smallest order the kernels take: the last two stages need 16 tiles.
inline constexpr int smallestKernelOrder = 8;
} // namespace sibilo
