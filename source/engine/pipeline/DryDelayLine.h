#pragma once

#include <cstdint>
#include <vector>

namespace sibilo
{
// The input delayed by exactly the reported latency, for bypass. Silent until it
// has seen as many frames as the delay since its last restart.
struct DryDelayLine
{
    std::vector<float> frames; // stereo frames, interleaved
    int32_t mask = 0;
    int32_t writeIndex = 0;
    int32_t fill = 0;

    int32_t capacity() const noexcept { return mask + 1; }
    void restart() noexcept { writeIndex = fill = 0; }

    // Writes one frame and returns the frame `delay` frames back.
    void push (float left, float right, int32_t delay, float& delayedLeft, float& delayedRight) noexcept
    {
        frames[2 * (size_t) writeIndex] = left;
        frames[2 * (size_t) writeIndex + 1] = right;

        if (fill < delay)
        {
            delayedLeft = delayedRight = 0.0f;
        }
        else
        {
            const auto index = (size_t) ((writeIndex - delay) & mask);
            delayedLeft = frames[2 * index];
            delayedRight = frames[2 * index + 1];
        }
        fill = fill + 1 < capacity() ? fill + 1 : capacity();
    }

    void advance() noexcept { writeIndex = (writeIndex + 1) & mask; }
};
} // namespace sibilo
