/*
 * Checks the window shapes that the spectral analysis stretches to its tap count, one for each
 * length from 128 to 4096 points. One table of cases drives most tests, which compare the profile,
 * peak, smoothness and energy centroid of each shape. The centroid matters most, because the
 * latency follows from it and is rounded up to whole samples, so a tiny change of shape can move
 * it by one.
 */
#include "engine/spectral/WindowPrototype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using sibilo::WindowPrototypes;

// Reference values at q = 0, 0.05, ..., 1 of the frame (index round(q * (length - 1))).
constexpr double bell128[21] = { 0.000, 0.003, 0.021, 0.062, 0.139, 0.282, 0.447, 0.632, 0.832, 0.953, 0.999,
                                 0.947, 0.821, 0.619, 0.434, 0.272, 0.132, 0.058, 0.020, 0.003, 0.000 };
constexpr double bell256[21] = { 0.000, 0.004, 0.020, 0.059, 0.142, 0.274, 0.437, 0.636, 0.823, 0.955, 1.000,
                                 0.953, 0.820, 0.633, 0.448, 0.271, 0.140, 0.058, 0.018, 0.004, 0.000 };
// One profile serves the four longer lengths because it is sampled by relative position. The shape
// peaks before the middle and dips below zero from about q = 0.6 to 0.8, so code using it can't
// assume positive values.
constexpr double skewed[21] = { 0.000, 0.005,  0.033,  0.116,  0.281,  0.522,  0.781, 0.964, 0.986, 0.821, 0.529,
                                0.223, -0.001, -0.100, -0.099, -0.054, -0.013, 0.005, 0.006, 0.002, 0.000 };

struct ShapeCase
{
    int order;
    const double* profile;
    double profileTolerance;
    int peak;
    double centroidLow, centroidTarget, centroidHigh;
    int latency;
};

constexpr ShapeCase shapeCases[] = {
    { 7, bell128, 0.0006, 63, 63.180, 63.289, 63.308, 509 },
    { 8, bell256, 0.0006, 127, 127.322, 127.392, 127.451, 1009 },
    { 9, skewed, 0.0006, 195, 192.391, 192.419, 192.491, 1516 },
    { 10, skewed, 0.0006, 390, 385.174, 385.279, 385.302, 3019 },
    { 11, skewed, 0.0006, 780, 771.053, 771.163, 771.181, 6027 },
    { 12, skewed, 0.0006, 1559, 1541.401, 1541.404, 1541.529, 12032 },
};

// Energy centroid (in taps) of a taps-long window stretched from a length-point prototype, computed
// the way the engine does: float window, float squares accumulated in double.
double engineCentroid (const double* p, int length, int taps)
{
    double energy = 0.0, moment = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        // When taps equals length, the position is exactly k and the shape is read without
        // interpolation. With 328 taps from 4096 points, each tap advances about 12.52 points.
        const double pos = (length - 1) * (double) k / (taps - 1);
        const int i = (int) pos;
        // The last tap lands on the last point, where i + 1 would read past the end of the shape.
        const int j = std::min (i + 1, length - 1);
        const float w = (float) (p[i] + (pos - i) * (p[j] - p[i]));
        // The square is rounded to float before it is added, while the moment below keeps double
        // precision. These roundings are part of the expected result.
        energy += (float) (w * w);
        moment += k * (double) w * w;
    }
    return moment / energy;
}

int latencyFor (double centroid)
{
    // For the 512-point shape, a centroid of 192.419 gives 1499.94 + 15.5 = 1515.44, which rounds
    // up to 1516.
    return (int) std::ceil (7.795182759643379 * centroid + 15.5);
}

const WindowPrototypes& prototypes()
{
    // Built on first use and then shared by the tests, so the pointers returned by shape stay
    // valid between calls.
    static const WindowPrototypes instance;
    return instance;
}
} // namespace

TEST (EngineWindowPrototype, FollowsReferenceProfile)
{
    for (const auto& c : shapeCases)
    {
        const int length = 1 << c.order;
        const double* p = prototypes().shape (c.order);
        for (int j = 0; j <= 20; ++j)
        {
            // With 128 points the middle is 63.5 and rounds to index 64, one past the peak at 63,
            // which is why the reference there is 0.999 and not 1.
            const long index = std::lround (j * 0.05 * (length - 1));
            EXPECT_NEAR (p[index], c.profile[j], c.profileTolerance) << "length " << length << ", q " << j * 0.05;
        }
    }
}

TEST (EngineWindowPrototype, PeaksAtExactlyOneAndFadesAtBothEnds)
{
    for (const auto& c : shapeCases)
    {
        const int length = 1 << c.order;
        const double* p = prototypes().shape (c.order);
        EXPECT_EQ (std::max_element (p, p + length) - p, c.peak) << "length " << length;
        EXPECT_EQ (p[c.peak], 1.0) << "length " << length;
        EXPECT_LT (std::abs (p[0]), 0.002) << "length " << length;
        EXPECT_LT (std::abs (p[length - 1]), 0.002) << "length " << length;
    }
}

TEST (EngineWindowPrototype, HasNoCornersOrSteps)
{
    // In units of the frame length, a smooth shape's curvature stays around 100 at most; a corner
    // or a step anywhere shows up as a second difference orders of magnitude larger.
    for (const auto& c : shapeCases)
    {
        const int length = 1 << c.order;
        const double* p = prototypes().shape (c.order);
        // Multiplying by the squared length turns second differences into curvature per frame, so
        // one limit fits every length. A step of 0.01 would give about 161 at 128 points and about
        // 168000 at 4096, both above the limit of 150.
        const double scale = (double) (length - 1) * (length - 1);
        double worst = 0.0;
        // Each term needs both neighbours, so the loop leaves out the two end points.
        for (int k = 1; k + 1 < length; ++k)
            worst = std::max (worst, std::abs (p[k - 1] - 2.0 * p[k] + p[k + 1]) * scale);
        EXPECT_LT (worst, 150.0) << "length " << length;
    }
}

TEST (EngineWindowPrototype, EnergyCentroidGivesTheIntendedLatency)
{
    for (const auto& c : shapeCases)
    {
        const int length = 1 << c.order;
        const double* p = prototypes().shape (c.order);

        const double centroid = engineCentroid (p, length, length);
        EXPECT_GE (centroid, c.centroidLow) << "length " << length;
        EXPECT_LE (centroid, c.centroidHigh) << "length " << length;
        EXPECT_NEAR (centroid, c.centroidTarget, 0.01) << "length " << length;
        EXPECT_EQ (latencyFor (centroid), c.latency) << "length " << length;

        // The same centroid in plain double arithmetic, which shows that the target belongs to the
        // shape itself and not to the float rounding above.
        double energy = 0.0, moment = 0.0;
        for (int k = 0; k < length; ++k)
        {
            energy += p[k] * p[k];
            moment += k * p[k] * p[k];
        }
        EXPECT_NEAR (moment / energy, c.centroidTarget, 0.02) << "length " << length;
    }
}

TEST (EngineWindowPrototype, ShortenedLongWindowKeepsItsLatency)
{
    // A 328-tap window stretched from the 4096 shape inherits its relative centroid, which lands just
    // under the point where the latency would round up to 976.
    const double centroid = engineCentroid (prototypes().shape (12), 4096, 328);
    // The bounds enclose the centroids that give 975: 122.962 leads to 974.01 and 123.088 to
    // 974.99 before rounding up.
    EXPECT_GE (centroid, 122.962);
    EXPECT_LE (centroid, 123.088);
    EXPECT_EQ (latencyFor (centroid), 975);
}

TEST (EngineWindowPrototype, UnknownOrderFallsBackToShortestShape)
{
    // Orders outside 7 to 12 share the fallback, even those that are too large. Comparing pointers
    // requires the very same table, not an equal copy.
    for (int order : { -1, 0, 6, 13, 30 })
        EXPECT_EQ (prototypes().shape (order), prototypes().shape (7)) << "order " << order;
}
