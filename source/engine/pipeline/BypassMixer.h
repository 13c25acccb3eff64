#pragma once

#include "engine/core/Smoothing.h"
#include "engine/pipeline/DryDelayLine.h"

#include <cmath>

namespace sibilo
{
// The host-rate ends of the audio path. On the way in: non-finite samples become 0
// and the input width is applied with its 20 ms smoother. On the way out: the
// processed signal is crossfaded with the dry input delayed by exactly the reported
// latency, so bypassing keeps the host's delay compensation valid.
struct InputStage
{
    double smoothedWidth = 1.0;

    static float clean (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    // Mid/side with the side scaled by the width: 0 mono, 1 unchanged, 2 double side.
    void apply (float left, float right, double widthTarget, double coef, float& outLeft, float& outRight) noexcept
    {
        smoothedWidth = widthTarget + (smoothedWidth - widthTarget) * coef;
        const double mid = ((double) left + right) / 2.0;
        const double side = ((double) left - right) / 2.0 * smoothedWidth;
        outLeft = (float) (mid + side);
        outRight = (float) (mid - side);
    }
};

struct BypassMixer
{
    DryDelayLine dry;
    double smoothedWet = 1.0; // 1 processing, 0 bypassed

    // One frame: the dry input goes into the delay line and the output is the mix of
    // the processed frame and the dry frame `delay` frames back.
    void mix (float dryLeft, float dryRight, float wetLeft, float wetRight, int delay, bool bypass, double coef,
              float& outLeft, float& outRight) noexcept
    {
        float delayedLeft, delayedRight;
        dry.push (dryLeft, dryRight, delay, delayedLeft, delayedRight);

        const double wetTarget = bypass ? 0.0 : 1.0;
        smoothedWet = wetTarget + (smoothedWet - wetTarget) * coef;
        if (std::abs (smoothedWet - wetTarget) < 1e-7)
            smoothedWet = wetTarget;

        outLeft = (float) (smoothedWet * wetLeft + (1.0 - smoothedWet) * delayedLeft);
        outRight = (float) (smoothedWet * wetRight + (1.0 - smoothedWet) * delayedRight);
        dry.advance();
    }
};
} // namespace sibilo
