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
    std::atomic<float> outputPeak { 0.0f };
    std::array<std::atomic<float>, maxBands> bandMeter {};

    PublishedValues()
    {
        for (auto& m : bandMeter)
            m.store (0.0f);
    }

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);
};
} // namespace sibilo
