/*
 * Converts meter levels and segment numbers to one decibel scale, from which lighting, colour and
 * the hold mark's position are all derived.
 */
#include "editor/look/LedScale.h"

#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace sibilo::LedScale
{
namespace
{
constexpr uint32_t overColour = 0xFFEE664A;
constexpr uint32_t nearFullColour = 0xFFE6CF67;
constexpr float nearFullDb = -9.0f;
} // namespace

float segmentLevelDb (int segment) noexcept
{
    return floorDb + segmentDb * (float) segment;
}

uint32_t segmentColour (int segment) noexcept
{
    const auto level = segmentLevelDb (segment);
    // Segment 20 sits at -60 + 3 * 20 = 0 dB and is the first red one; segment 17, at -9 dB, is
    // the first yellow.
    if (level >= 0.0f)
        return overColour;
    if (level >= nearFullDb)
        return nearFullColour;
    return paletteAccent;
}

float levelDb (float level) noexcept
{
    return level > 0.0f ? std::max (20.0f * std::log10 (level), floorDb) : floorDb;
}

bool isLit (float meter, int segment) noexcept
{
    // The silence test is needed because levelDb stops at the floor, which equals segment 0's
    // threshold: a meter of 0 would otherwise light it.
    return meter > silentLevel && levelDb (meter) >= segmentLevelDb (segment);
}

bool showsHold (float hold) noexcept
{
    return hold > silentLevel;
}

float holdFractionFromTop (float hold) noexcept
{
    // A hold of 1.0 is 60 dB above the floor, so its mark sits at 1 - 60 / 72, about 0.17 from the
    // top.
    const auto aboveFloor = hold > 0.0f ? levelDb (hold) - floorDb : 0.0f;
    return 1.0f - std::clamp (aboveFloor / trackSpanDb, 0.0f, 1.0f);
}
} // namespace sibilo::LedScale
