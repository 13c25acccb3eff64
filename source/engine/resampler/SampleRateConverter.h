#pragma once

#include "engine/resampler/SincTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sibilo
{
// Host rate to internal rate. Every output sample is the band-limited input 32
// internal samples earlier, normalised by the sum of its kernel weights, so that
// missing history fades in instead of stepping.
struct DownConverter
{
    std::vector<float> historyL, historyR;
    int32_t historyMask = 0;
    int32_t writeIndex = 0;
    int32_t fill = 0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;
    int32_t tapCount = 66;

    void resetCounters() noexcept
    {
        writeIndex = fill = 0;
        inputCount = outputCount = 0;
    }
};

// Internal rate back to the host rate, with the kernel at its own scale: another 32
// internal samples of delay.
struct UpConverter
{
    static constexpr int ringSize = 128;
    static constexpr int taps = 66;

    std::array<float, ringSize> ringL {}, ringR {};
    int32_t writeIndex = 0;
    int32_t fill = 0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;

    void resetCounters() noexcept
    {
        writeIndex = fill = 0;
        inputCount = outputCount = 0;
    }
};

// The internal-rate chunk both converters and the core work on; a 256-sample host
// chunk yields at most 257 internal samples.
struct InternalChunk
{
    static constexpr int capacity = 258;
    std::array<float, capacity> left {}, right {};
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

// Converts n host samples (n <= 256) at ratio r < 1 and returns the number of
// internal samples written to out.
int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out) noexcept;

// Takes the m processed internal samples of `in` and writes n host samples.
void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR) noexcept;
} // namespace sibilo
