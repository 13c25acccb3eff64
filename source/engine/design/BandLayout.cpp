/*
 * Turns a requested frequency range into band centres and edges. bandRange first settles the order
 * and limits of the range; computeBandLayout then spaces the bands evenly in Bark and converts
 * them back to hertz.
 */
#include "engine/design/BandLayout.h"

#include "engine/design/BarkScale.h"

#include <algorithm>

namespace sibilo
{
BandRange bandRange (int count, double startHz, double endHz, double rate) noexcept
{
    constexpr double lowestCentre = 20.0;
    constexpr double minimumSpan = 20.0;
    const double highestCentre = 0.45 * rate;

    if (count <= 1)
    {
        const auto f = startHz < lowestCentre ? lowestCentre : std::min (startHz, highestCentre);
        return { f, f };
    }

    auto hi = std::max (startHz, endHz);
    hi = hi < 2.0 * lowestCentre ? 2.0 * lowestCentre : std::min (hi, highestCentre);

    auto lo = std::min (startHz, endHz);
    // With hi at 40 Hz, the upper bound here is 20 Hz, so lo stays at the lowest centre and the
    // span is still 20 Hz.
    lo = lo < lowestCentre ? lowestCentre : std::min (lo, hi - minimumSpan);

    return { lo, hi };
}

BandLayout computeBandLayout (int count, double startHz, double endHz, double rate) noexcept
{
    BandLayout layout;
    layout.count = std::clamp (count, 1, maxBands);

    const auto range = bandRange (layout.count, startHz, endHz, rate);
    const auto zl = barkFromHz (range.loHz);
    const auto zh = barkFromHz (range.hiHz);
    const auto step = layout.count >= 2 ? (zh - zl) / (layout.count - 1) : 1.0;

    layout.centreHz[0] = range.loHz;
    // The last centre is copied from the range so that the round trip through Bark cannot shift
    // it.
    for (int i = 1; i < layout.count; ++i)
        layout.centreHz[(size_t) i] = i == layout.count - 1 ? range.hiHz : hzFromBark (zl + i * step);

    const auto zmax = barkFromHz (0.495 * rate);
    for (int i = 0; i <= layout.count; ++i)
    {
        // Edge i lies half a step below centre i. A single band uses a step of 1 Bark, giving
        // edges half a Bark either side.
        const auto v = std::clamp (zl + (i - 0.5) * step, lowestEdgeBark, zmax);
        layout.edgeHz[(size_t) i] = hzFromBark (v);
    }

    return layout;
}
} // namespace sibilo
