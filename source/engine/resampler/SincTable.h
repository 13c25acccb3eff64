#pragma once

#include <cstddef>
#include <vector>

namespace sibilo
{
// Windowed-sinc kernel shared by both conversion directions: an ideal low-pass at
// 0.9 x the lower rate's Nyquist frequency under a Blackman window of +-32 samples
// of the lower rate, tabulated at 1024 points per sample.
class SincTable
{
public:
    static constexpr int pointsPerSample = 1024;
    static constexpr int halfWidth = 32;
    static constexpr int size = pointsPerSample * halfWidth + 1; // 32769

    bool isEmpty() const noexcept { return table.empty(); }
    void build(); // allocates; once per processor

    // k(x) for x >= 0 in lower-rate samples, linearly interpolated; 0 beyond the support.
    double lookup (double x) const noexcept
    {
        const double p = pointsPerSample * x;
        if (p >= pointsPerSample * halfWidth)
            return 0.0;
        const auto i = (int) p;
        const double a = table[(std::size_t) i];
        return a + ((double) table[(std::size_t) i + 1] - a) * (p - i);
    }

    float entry (int i) const noexcept { return table[(std::size_t) i]; }
    const float* entries() const noexcept { return table.data(); }

private:
    std::vector<float> table;
};
} // namespace sibilo
