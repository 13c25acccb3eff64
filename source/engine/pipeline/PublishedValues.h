#pragma once

#include "engine/design/BandLayout.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace sibilo
{
// What the audio thread publishes for the editor. Each value is a single lock-free
// 32-bit value, read and written whole.
struct PublishedValues
{
    std::atomic<float> internalRateHz { 48000.0f };
    std::atomic<float> spectralDelayMs { 0.0f };
    std::atomic<int32_t> spectralTaps { 512 };
    std::atomic<int32_t> activeBandCount { 0 }; // bands the engine in effect runs
    std::atomic<float> outputPeak { 0.0f };     // largest output level since the last take, decaying
    std::array<std::atomic<float>, maxBands> bandMeter {};

    PublishedValues()
    {
        for (auto& m : bandMeter)
            m.store (0.0f);
    }

    // The reader's side. The peak and, in filter-bank mode, the band meters hold the
    // largest level of every block since they were last taken, so a reader takes them
    // (exchanging with 0) and shows the maximum; in spectral mode a band meter is the
    // last block's level, which a reader only reads.
    float takeOutputPeak() noexcept { return outputPeak.exchange (0.0f); }

    float takeBandMeter (int band, bool spectralMode) noexcept
    {
        auto& meter = bandMeter[(size_t) band];
        return spectralMode ? meter.load() : meter.exchange (0.0f);
    }

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);
};
} // namespace sibilo
