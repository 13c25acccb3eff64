/*
 * Quantises both channels in place on a grid of 1 / q.
 */
#include "engine/core/OutputStage.h"

#include <initializer_list>

namespace sibilo
{
void reduceBitDepth (float* left, float* right, int n, float bitDepth, double q) noexcept
{
    // Written as a negation so that a NaN depth also leaves the samples alone.
    if (! (bitDepth < 32.0f) || n < 1)
        return;

    constexpr double justBelowHalf = 0.49999999999999994;
    for (float* channel : { left, right })
        for (int i = 0; i < n; ++i)
        {
            const double scaled = channel[i] * q;
            // With q = 4, 0.375 scales to 1.5, the sum rounds to 2 and the result is 0.5.
            channel[i] = (float) (std::trunc (scaled + std::copysign (justBelowHalf, scaled)) / q);
        }
}
} // namespace sibilo
