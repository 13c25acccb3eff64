#pragma once

#include "engine/resampler/SincTable.h"
#include "engine/simd/ConversionJob.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sibilo
{
// The internal-rate chunk both converters and the core work on; a 256-sample host
// chunk yields at most 257 internal samples.
struct InternalChunk
{
    static constexpr int capacity = 258;
    std::array<float, capacity> left {}, right {};
};

// The host samples a converter takes or gives in one pass; longer runs go in pieces.
inline constexpr int largestHostPiece = 256;

// Where each output sample of a piece stands (its offset, its newest input sample and
// how many samples were there at its time), noted while the inputs go in and summed
// afterwards, several outputs at a time.
struct PendingOutputs
{
    static constexpr int capacity =
        InternalChunk::capacity > largestHostPiece ? InternalChunk::capacity : largestHostPiece;
    std::array<double, capacity> offset {};
    std::array<int32_t, capacity> newest {};
    std::array<int32_t, capacity> fill {};
};

// Host rate to internal rate. Every output sample is the band-limited input 32
// internal samples earlier, normalised by the sum of its kernel weights, so that
// missing history fades in instead of stepping.
//
// The history holds the last historyLength input samples (as doubles, which they are
// summed as), oldest first, left and right interleaved, and room for a piece of input
// after them: the piece goes in behind the
// history, so that every output of the piece finds its taps in one run, and the newest
// historyLength samples move to the front afterwards.
struct DownConverter
{
    std::vector<double> history;
    int32_t historyLength = 0;
    int32_t fill = 0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;
    int32_t tapCount = 66;
    PendingOutputs pending;
    ConversionMemo memo;
    std::vector<double> memoWeights;

    void resetCounters() noexcept
    {
        fill = 0;
        inputCount = outputCount = 0;
    }
};

// Internal rate back to the host rate, with the kernel at its own scale: another 32
// internal samples of delay. The history works as the down converter's does.
struct UpConverter
{
    static constexpr int historyLength = 128;
    static constexpr int taps = 66;

    std::array<double, 2 * (historyLength + InternalChunk::capacity)> history {};
    int32_t fill = 0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;
    PendingOutputs pending;
    ConversionMemo memo;
    std::array<double, 2 * taps * ConversionMemo::maxLanes> memoWeights {};

    void resetCounters() noexcept
    {
        fill = 0;
        inputCount = outputCount = 0;
    }
};

// Round-trip delay of both directions, in internal-rate samples.
inline constexpr int conversionDelayInternal = 2 * SincTable::halfWidth;

// The lowest internal rate; it bounds every kernel's length in host samples.
inline constexpr double lowestInternalRate = 8000.0;

// History length for a host rate: the longest kernel, at the lowest internal rate,
// plus room for the fractional offset, as a power of two.
int downConverterHistoryLength (double hostRate) noexcept;

// Sizes the history for a host rate. Allocates: called from prepare only.
void prepareDownConverter (DownConverter& dc, double hostRate);

// Taps each internal sample sums at a ratio: the kernel's width in host samples
// plus the fractional offset.
int32_t downConverterTapCount (double ratio) noexcept;

// Converts n host samples at ratio r < 1 and returns the number of internal samples
// written to out (at most InternalChunk::capacity). The sums run on the given
// kernels, or one output sample at a time when there are none; both give the same
// bits.
int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out, const ConverterKernels* kernels) noexcept;

// Takes the m processed internal samples of `in` and writes n host samples.
void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR, const ConverterKernels* kernels) noexcept;

// The same with the widest kernels this processor runs.
int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out) noexcept;
void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR) noexcept;
} // namespace sibilo
