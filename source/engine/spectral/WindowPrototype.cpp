#include "engine/spectral/WindowPrototype.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sibilo
{
namespace
{
// Each shape is drawn through profile values at every twentieth of the frame, plus its peak.
// Between them a cubic spline keeps the window C2-smooth, so its sidelobes stay low.
constexpr int numProfilePoints = 21;

constexpr double shortBell[2][numProfilePoints] = {
    { 0.000, 0.003, 0.021, 0.062, 0.139, 0.282, 0.447, 0.632, 0.832, 0.953, 0.999,
      0.947, 0.821, 0.619, 0.434, 0.272, 0.132, 0.058, 0.020, 0.003, 0.000 }, // 128
    { 0.000, 0.004, 0.020, 0.059, 0.142, 0.274, 0.437, 0.636, 0.823, 0.955, 1.000,
      0.953, 0.820, 0.633, 0.448, 0.271, 0.140, 0.058, 0.018, 0.004, 0.000 }, // 256
};

// Long frames: a fast rise to a peak at ~0.38 of the frame, a zero crossing at ~0.6 and a shallow
// negative lobe that sharpens the main lobe's fall without spreading the energy late in the frame.
constexpr double skewedShape[numProfilePoints] = { 0.000,  0.005,  0.033,  0.116, 0.281, 0.522,  0.781,
                                                   0.964,  0.986,  0.821,  0.529, 0.223, -0.001, -0.100,
                                                   -0.099, -0.054, -0.013, 0.005, 0.006, 0.002,  0.000 };

constexpr int peakIndex[6] = { 63, 127, 195, 390, 780, 1559 };

// Energy centroid per frame length, in taps. The engine rounds the analysis latency up from it, so
// each value sits inside the window that gives the intended integer latency.
constexpr double centroidTarget[6] = { 63.289, 127.392, 192.419, 385.279, 771.163, 1541.404 };

// Cubic spline through (x[j], y[j]) (x increasing, integer tap positions), sampled at every tap
// 0..n-1. It is clamped level at both ends, so the window meets the silence outside the frame
// without a corner and its far sidelobes fall off quickly. Also returns the slope at tap 'at',
// which must be a knot.
std::vector<double> sampleSpline (const std::vector<double>& x, const std::vector<double>& y, int n, int at,
                                  double& slopeAt)
{
    const size_t m = x.size();
    std::vector<double> h (m - 1), slope (m + 1, 0.0); // slope[j + 1]: secant of interval j
    for (size_t j = 0; j + 1 < m; ++j)
    {
        h[j] = x[j + 1] - x[j];
        slope[j + 1] = (y[j + 1] - y[j]) / h[j];
    }

    // Symmetric tridiagonal system for the second derivatives d[j] at the knots.
    std::vector<double> d (m), diag (m), rhs (m);
    for (size_t j = 0; j < m; ++j)
    {
        diag[j] = 2.0 * ((j > 0 ? h[j - 1] : 0.0) + (j + 1 < m ? h[j] : 0.0));
        rhs[j] = 6.0 * (slope[j + 1] - slope[j]);
    }
    for (size_t j = 1; j < m; ++j)
    {
        const double w = h[j - 1] / diag[j - 1];
        diag[j] -= w * h[j - 1];
        rhs[j] -= w * rhs[j - 1];
    }
    d[m - 1] = rhs[m - 1] / diag[m - 1];
    for (size_t j = m - 1; j-- > 0;)
        d[j] = (rhs[j] - h[j] * d[j + 1]) / diag[j];

    std::vector<double> out (n);
    size_t j = 0;
    for (int k = 0; k < n; ++k)
    {
        while (j + 2 < m && k >= x[j + 1])
            ++j;
        const double b = (k - x[j]) / h[j], a = 1.0 - b;
        out[k] = a * y[j] + b * y[j + 1] + ((a * a * a - a) * d[j] + (b * b * b - b) * d[j + 1]) * h[j] * h[j] / 6.0;
        if (k == at)
            slopeAt = (y[j + 1] - y[j]) / h[j] - h[j] * (2.0 * d[j] + d[j + 1]) / 6.0;
    }
    return out;
}

struct SampledSpline
{
    std::vector<double> values;
    double slopeAtPeak = 0.0;
};

SampledSpline splineThrough (const std::vector<double>& x, const std::vector<double>& y, int length, int peak)
{
    SampledSpline s;
    s.values = sampleSpline (x, y, length, peak, s.slopeAtPeak);
    return s;
}

std::vector<double> buildShape (int length, const double* profile, int peak, double targetCentroid)
{
    // Knots: the profile points and the peak.
    std::vector<double> x, y;
    for (int j = 0; j < numProfilePoints; ++j)
    {
        const double pos = (double) std::lround (j * (length - 1) / (numProfilePoints - 1.0));
        if (! x.empty() && x.back() < peak && pos > peak)
        {
            x.push_back (peak);
            y.push_back (1.0);
        }
        x.push_back (pos);
        // A tabulated 1.000 beside the peak is a rounded value just below it: the peak alone is 1.
        y.push_back (pos != peak ? std::min (profile[j], 0.9996) : profile[j]);
    }
    const auto base = splineThrough (x, y, length, peak);

    // Free knots shape the window between the profile points, which stay exact. A spline is
    // linear in its knot values, so the window is
    //   w = a + c*b + d*e
    // with a through all knots at the plain spline's values; b a smooth tilt u^3 (u = offset
    // from the peak in frame lengths) on knots halfway between the profile points, which moves
    // the energy centroid; and e an opposite nudge on two knots three taps either side of the
    // peak, which levels the window there so that the peak is its maximum.
    constexpr double levelOffset = 3.0;
    const auto nearKnot = [&x] (double pos) {
        return std::any_of (x.begin(), x.end(), [pos] (double k) { return std::abs (k - pos) < 2.0; });
    };
    std::vector<double> xs, ya, yb, ye;
    const auto addKnot = [&] (double pos, double plain, double tilt, double level) {
        xs.push_back (pos);
        ya.push_back (plain);
        yb.push_back (tilt);
        ye.push_back (level);
    };
    for (size_t j = 0; j < x.size(); ++j)
    {
        addKnot (x[j], y[j], 0.0, 0.0);
        if (j + 1 == x.size())
            break;

        for (const double side : { -levelOffset, levelOffset })
        {
            const double pos = peak + side;
            if (pos > x[j] && pos < x[j + 1] && ! nearKnot (pos))
                addKnot (pos, base.values[(size_t) pos], 0.0, side > 0.0 ? 1.0 : -1.0);
        }

        const double mid = std::round (0.5 * (x[j] + x[j + 1]));
        if (x[j + 1] - x[j] >= 4.0 && std::abs (mid - peak) > levelOffset + 1.0)
        {
            const double u = (mid - peak) / (length - 1);
            addKnot (mid, base.values[(size_t) mid], base.values[(size_t) mid] * u * u * u, 0.0);
        }
    }
    // Keep the knots in order (a levelling knot may fall after a midpoint of the same interval).
    std::vector<size_t> order (xs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(), [&xs] (size_t i, size_t j) { return xs[i] < xs[j]; });
    const auto reorder = [&order] (std::vector<double>& v) {
        std::vector<double> sorted;
        for (const size_t i : order)
            sorted.push_back (v[i]);
        v = sorted;
    };
    reorder (xs);
    reorder (ya);
    reorder (yb);
    reorder (ye);

    const auto a = splineThrough (xs, ya, length, peak);
    const auto b = splineThrough (xs, yb, length, peak);
    const auto e = splineThrough (xs, ye, length, peak);

    // Level at the peak for any c: d = -(a' + c b') / e'. Folding that in leaves w = r + c*t.
    std::vector<double> r ((size_t) length), t ((size_t) length);
    for (size_t k = 0; k < (size_t) length; ++k)
    {
        r[k] = a.values[k] - a.slopeAtPeak / e.slopeAtPeak * e.values[k];
        t[k] = b.values[k] - b.slopeAtPeak / e.slopeAtPeak * e.values[k];
    }

    // Both energy sums are quadratic in c, so the centroid condition
    // sum(k*w^2) = target * sum(w^2) is a quadratic.
    double sums[3] = {}, moments[3] = {}; // of r*r, r*t, t*t: unweighted and tap-weighted
    for (size_t k = 0; k < (size_t) length; ++k)
    {
        const double terms[3] = { r[k] * r[k], r[k] * t[k], t[k] * t[k] };
        for (int i = 0; i < 3; ++i)
        {
            sums[i] += terms[i];
            moments[i] += (double) k * terms[i];
        }
    }
    const double qa = moments[2] - targetCentroid * sums[2];
    const double qb = 2.0 * (moments[1] - targetCentroid * sums[1]);
    const double qc = moments[0] - targetCentroid * sums[0];
    // Smaller-magnitude root, in a form that stays accurate when qa is tiny.
    const double disc = std::sqrt (qb * qb - 4.0 * qa * qc);
    const double c = -2.0 * qc / (qb + (qb >= 0.0 ? disc : -disc));

    std::vector<double> w ((size_t) length);
    for (size_t k = 0; k < (size_t) length; ++k)
        w[k] = r[k] + c * t[k];
    const double top = w[(size_t) peak];
    for (double& v : w)
        v /= top; // exactly 1.0 at the peak, whatever rounding crept in
    return w;
}
} // namespace

WindowPrototypes::WindowPrototypes()
{
    for (int i = 0; i <= maxOrder - minOrder; ++i)
    {
        const double* profile = i < 2 ? shortBell[i] : skewedShape;
        tables[i] = buildShape (1 << (minOrder + i), profile, peakIndex[i], centroidTarget[i]);

        double energy = 0.0;
        double moment = 0.0;
        const auto& p = tables[i];
        for (int k = 0; k < (int) p.size(); ++k)
        {
            energy += p[(size_t) k] * p[(size_t) k];
            moment += k * p[(size_t) k] * p[(size_t) k];
        }
        centroids[i] = moment / energy;
    }
}

double WindowPrototypes::centroid (int order) const
{
    if (order < minOrder || order > maxOrder)
        order = minOrder;
    return centroids[order - minOrder];
}

const WindowPrototypes& windowPrototypes()
{
    static const WindowPrototypes shapes;
    return shapes;
}

const double* WindowPrototypes::shape (int order) const
{
    if (order < minOrder || order > maxOrder)
        order = minOrder;
    return tables[order - minOrder].data();
}

} // namespace sibilo
