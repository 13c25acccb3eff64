#include "engine/spectral/WindowPrototype.h"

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
      0.947, 0.821, 0.619, 0.434, 0.272, 0.132, 0.058, 0.020, 0.003, 0.000 },   // 128
    { 0.000, 0.004, 0.020, 0.059, 0.142, 0.274, 0.437, 0.636, 0.823, 0.955, 1.000,
      0.953, 0.820, 0.633, 0.448, 0.271, 0.140, 0.058, 0.018, 0.004, 0.000 },   // 256
};

// Long frames: a fast rise to a peak at ~0.38 of the frame, a zero crossing at ~0.6 and a shallow
// negative lobe that sharpens the main lobe's fall without spreading the energy late in the frame.
constexpr double skewedShape[numProfilePoints] = {
    0.000, 0.005, 0.033, 0.116, 0.281, 0.522, 0.781, 0.964, 0.986, 0.821, 0.529,
    0.223, -0.001, -0.100, -0.099, -0.054, -0.013, 0.005, 0.006, 0.002, 0.000 };

constexpr int peakIndex[6] = { 63, 127, 195, 390, 780, 1559 };

// Energy centroid per frame length, in taps. The engine rounds the analysis latency up from it, so
// each value sits inside the window that gives the intended integer latency. For 4096 it sits low:
// a shortened window stretched from this shape inherits the same relative centroid and must not
// round up to the next latency.
constexpr double centroidTarget[6] = { 63.289, 127.392, 192.419, 385.279, 771.163, 1541.403 };

// Cubic spline through (x[j], y[j]) (x increasing, integer tap positions), sampled at every tap
// 0..n-1. It is clamped level at both ends, so the window meets the silence outside the frame
// without a corner and its far sidelobes fall off quickly. Also returns the slope at tap 'at',
// which must be a knot.
std::vector<double> sampleSpline (const std::vector<double>& x, const std::vector<double>& y,
                                  int n, int at, double& slopeAt)
{
    const size_t m = x.size();
    std::vector<double> h (m - 1), slope (m + 1, 0.0);   // slope[j + 1]: secant of interval j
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

std::vector<double> buildShape (int length, const double* profile, int peak, double targetCentroid)
{
    std::vector<double> x, y;
    for (int j = 0; j < numProfilePoints; ++j)
    {
        const double pos = (double) std::lround (j * (length - 1) / (numProfilePoints - 1.0));
        if (x.size() > 0 && x.back() < peak && pos > peak)
        {
            x.push_back (peak);
            y.push_back (1.0);
        }
        x.push_back (pos);
        y.push_back (profile[j]);
    }

    double slope = 0.0;
    const std::vector<double> s = sampleSpline (x, y, length, peak, slope);

    // The spline passes through 1 at the peak but not necessarily level. A gentle gain
    // 1 + c1*u*exp(-(u/lobe)^2) + c3*u^3 (u = offset from the peak in frame lengths) levels it there
    // (c1, kept local to the main lobe so it barely moves the energy) and then places the energy
    // centroid (c3): the cubic term leaves the value and slope at the peak alone, so the peak stays
    // exactly 1 and remains the maximum.
    constexpr double lobe = 0.1;
    const double c1 = -slope * (length - 1);

    // With r the levelled spline and t = s*u^3 the window is r + c3*t, so both energy sums are
    // quadratic in c3 and the centroid condition sum(k*w^2) = target * sum(w^2) is a quadratic.
    double e[3] = {}, f[3] = {};   // sums of r*r, r*t, t*t, unweighted (e) and tap-weighted (f)
    std::vector<double> r (length), t (length);
    for (int k = 0; k < length; ++k)
    {
        const double u = (k - peak) / (double) (length - 1);
        r[k] = s[k] * (1.0 + c1 * u * std::exp (-(u * u) / (lobe * lobe)));
        t[k] = s[k] * u * u * u;
        const double terms[3] = { r[k] * r[k], r[k] * t[k], t[k] * t[k] };
        for (int i = 0; i < 3; ++i)
        {
            e[i] += terms[i];
            f[i] += k * terms[i];
        }
    }
    const double qa = f[2] - targetCentroid * e[2];
    const double qb = 2.0 * (f[1] - targetCentroid * e[1]);
    const double qc = f[0] - targetCentroid * e[0];
    // Smaller-magnitude root, in a form that stays accurate when qa is tiny.
    const double disc = std::sqrt (qb * qb - 4.0 * qa * qc);
    const double c3 = -2.0 * qc / (qb + (qb >= 0.0 ? disc : -disc));

    std::vector<double> w (length);
    for (int k = 0; k < length; ++k)
        w[k] = r[k] + c3 * t[k];
    const double top = w[peak];
    for (double& v : w)
        v /= top;   // exact 1.0 at the peak, whatever rounding crept in
    return w;
}
} // namespace

WindowPrototypes::WindowPrototypes()
{
    for (int i = 0; i <= maxOrder - minOrder; ++i)
    {
        const double* profile = i < 2 ? shortBell[i] : skewedShape;
        tables[i] = buildShape (1 << (minOrder + i), profile, peakIndex[i], centroidTarget[i]);
    }
}

const double* WindowPrototypes::shape (int order) const
{
    if (order < minOrder || order > maxOrder)
        order = minOrder;
    return tables[order - minOrder].data();
}

} // namespace sibilo
