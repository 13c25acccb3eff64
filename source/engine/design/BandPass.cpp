/*
 * Designs a fourth-order band-pass as two second-order sections and evaluates its response. The
 * design places the poles in the analogue domain, maps them to z, and then uses the same magnitude
 * functions that callers use to measure the unscaled gain at the centre and normalise it. Both
 * sections share the zeros at z = 1 and z = -1, so only their poles differ.
 */
#include "engine/design/BandPass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
constexpr double responseFloor = 1e-30;

// |1 - e^{-2jw}|^2 and |1 + a1 e^{-jw} + a2 e^{-2jw}|^2
double numeratorSquared (double omega) noexcept
{
    const std::complex<double> z1 (std::cos (omega), -std::sin (omega));
    return std::norm (1.0 - z1 * z1);
}

double denominatorSquared (const SectionCoefficients& c, double omega) noexcept
{
    const std::complex<double> z1 (std::cos (omega), -std::sin (omega));
    return std::norm (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
}
} // namespace

double sectionMagnitudeSquared (const SectionCoefficients& c, double omega) noexcept
{
    // The floor keeps the division finite when a pole lies almost on the unit circle at this
    // frequency.
    return c.b0 * c.b0 * numeratorSquared (omega) / std::max (responseFloor, denominatorSquared (c, omega));
}

double pairMagnitudeSquared (const PairCoefficients& c, double omega) noexcept
{
    return sectionMagnitudeSquared (c.section[0], omega) * sectionMagnitudeSquared (c.section[1], omega);
}

std::complex<double> pairResponse (const PairCoefficients& c, double cosOmega, double sinOmega) noexcept
{
    const std::complex<double> z1 (cosOmega, -sinOmega);
    const auto z2 = z1 * z1;
    std::complex<double> h (1.0, 0.0);

    for (const auto& s : c.section)
        h *= s.b0 * (1.0 - z2) / (1.0 + s.a1 * z1 + s.a2 * z2);

    return h;
}

void designBandPass (BandPassPair& pair, double loHz, double hiHz, double rate, double widthDivisor,
                     double centreHz) noexcept
{
    using std::numbers::pi;
    const auto prewarp = [rate] (double f) { return std::tan (pi * f / rate); };

    const double omegaLo = prewarp (loHz);
    const double omegaHi = prewarp (hiHz);
    // A given centre replaces only the geometric mean; the bandwidth still comes from the edges.
    const double omega0Squared = centreHz > 0.0 ? prewarp (centreHz) * prewarp (centreHz) : omegaLo * omegaHi;
    const double bandwidth = (omegaHi - omegaLo) / widthDivisor;

    // The -3 dB edges of the analogue band-pass, mapped back through the pre-warp.
    const double omegaUpper = (bandwidth + std::sqrt (bandwidth * bandwidth + 4.0 * omega0Squared)) / 2.0;
    // The two edges multiply to omega0Squared and differ by bandwidth. With bandwidth 3 and
    // omega0Squared 4 they are 4 and 1.
    const double omegaLower = omega0Squared / omegaUpper;
    pair.centreHz = rate / pi * std::atan (std::sqrt (omega0Squared));
    pair.bandwidthHz = rate / pi * (std::atan (omegaUpper) - std::atan (omegaLower));

    // Butterworth prototype pole, scaled by the bandwidth, split into the two
    // band-pass poles in the upper half plane.
    const std::complex<double> prototypePole (-1.0 / std::numbers::sqrt2, 1.0 / std::numbers::sqrt2);
    const auto pb = prototypePole * bandwidth;
    // The two roots sum to pb and multiply to omega0Squared, which is the band-pass substitution
    // solved for s.
    const auto root = std::sqrt (pb * pb - 4.0 * omega0Squared);
    const std::complex<double> analoguePoles[2] = { (pb + root) / 2.0, (pb - root) / 2.0 };

    for (int i = 0; i < 2; ++i)
    {
        // The bilinear map without a factor of 2 / T, matching the plain tangent in prewarp; using
        // another scale in only one place would move the band.
        const auto z = (1.0 + analoguePoles[i]) / (1.0 - analoguePoles[i]);
        auto& s = pair.coefficients.section[i];
        // Each pole is paired with its conjugate, which gives real coefficients: minus twice the
        // real part, and the squared magnitude.
        s.a1 = -2.0 * z.real();
        s.a2 = std::norm (z);
        // A provisional gain of one, so that the measurement below sees the poles and zeros alone.
        s.b0 = 1.0;
    }

    pair.clearState();

    // Unity gain at the reported centre.
    const double omega0 = 2.0 * pi * pair.centreHz / rate;
    const double product = pairMagnitudeSquared (pair.coefficients, omega0);
    // The product is a squared magnitude and g enters it through two sections, so g^4 * product
    // must be 1. A product of 16 gives g = 0.5.
    const double g = std::pow (product, -0.25);
    pair.coefficients.section[0].b0 = g;
    pair.coefficients.section[1].b0 = g;
}
} // namespace sibilo
