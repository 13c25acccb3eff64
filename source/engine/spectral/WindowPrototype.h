#pragma once

#include <vector>

namespace sibilo
{
// Six stored analysis-window shapes, one per frame length 128, 256, 512, 1024, 2048, 4096 (order 7..12).
// Entry k weights tap k (tap 0 = newest sample). The two short frames use near-symmetric bells; the
// four long frames share one skewed shape whose weight sits early in the frame, which keeps the
// analysis latency of long frames well below half their length.
class WindowPrototypes
{
public:
    WindowPrototypes(); // builds all six tables (allocates; done once, off the audio thread)

    // Order 7..12: 2^order doubles; any other order: the order-7 shape.
    const double* shape (int order) const;

    // Energy centroid of the full shape, sum k p[k]^2 / sum p[k]^2, in taps; it sets the latency.
    double centroid (int order) const;

    static constexpr int minOrder = 7, maxOrder = 12;

private:
    std::vector<double> tables[6];
    double centroids[6] {};
};

// The shapes are the same for every engine: built once, on first use.
const WindowPrototypes& windowPrototypes();
} // namespace sibilo
