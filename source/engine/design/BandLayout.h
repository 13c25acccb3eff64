#pragma once

#include <array>

namespace sibilo
{
inline constexpr int maxBands = 128;

// Lowest and highest band centre for a band count and a requested range.
struct BandRange
{
    double loHz = 0.0;
    double hiHz = 0.0;
};

// The requested range pulled inside what a rate allows: swapped when start is above
// end, highest centre at most 45 % of the rate, outer centres at least 20 Hz apart.
// Applying it twice gives the same result.
BandRange bandRange (int count, double startHz, double endHz, double rate) noexcept;

// Band centres equally spaced in Bark between the range's ends, edges halfway
// between neighbouring centres on the same scale.
struct BandLayout
{
    int count = 1;
    std::array<double, maxBands> centreHz {};
    std::array<double, maxBands + 1> edgeHz {};
};

BandLayout computeBandLayout (int count, double startHz, double endHz, double rate) noexcept;
} // namespace sibilo
