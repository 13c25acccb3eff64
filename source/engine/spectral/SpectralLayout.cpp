/*
 * Derives from the settings and sample rate what a warped-frequency spectral analysis needs to
 * run. The band edges come first and decide the warp; the warp decides how many window taps fit
 * the time budget, and the tap count fixes the FFT size and latency. Bins are then assigned to
 * bands, bands with too few bins get direct transform points, and the carriers are designed. The
 * steps share one SpectralLayout and read what earlier ones wrote, so their order in
 * designSpectralLayout matters.
 */
#include "engine/spectral/SpectralLayout.h"

#include "engine/carriers/CarrierOscillator.h"
#include "engine/design/BarkScale.h"
#include "engine/spectral/WindowPrototype.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
using std::numbers::pi;

constexpr int warpCandidates = 81;
constexpr int minimumTaps = 32;
constexpr int minimumBinsPerBand = 4;
constexpr double frameHopDelay = 15.5; // average wait for the next frame, plus half a sample
constexpr double automaticBudgetMs = 500.0;

// Warped angle (radians per tap) of a frequency for an all-pass chain with coefficient lambda.
double warpedAngle (double lambda, double hz, double rate) noexcept
{
    // Lambda must stay below 1 or this divides by zero. With lambda 0 the factor is 1, which gives
    // the unwarped angle.
    const double k = (1.0 + lambda) / (1.0 - lambda);
    return 2.0 * std::atan (k * std::tan (pi * hz / rate));
}

// The warp that makes the narrowest band widest in the warped domain, judged on band
// edges equally spaced in Bark across the whole range.
double chooseWarp (const SpectralLayout& l, int count, double rate) noexcept
{
    std::array<double, maxBands + 1> points {};
    const double z0 = barkFromHz (l.edgeHz[0]);
    const double z1 = barkFromHz (l.edgeHz[(size_t) count]);
    points[0] = l.edgeHz[0];
    for (int w = 1; w < count; ++w)
        points[(size_t) w] = hzFromBark (z0 + w * (z1 - z0) / count);
    points[(size_t) count] = l.edgeHz[(size_t) count];

    double best = -1.0;
    double lambda = 0.0;
    for (int n = 0; n < warpCandidates; ++n)
    {
        // Turnover frequencies from 40 Hz up, logarithmically spaced, below a quarter of the rate.
        const double turnover = std::min (0.249 * rate, 40.0 * std::pow (500.0, n / 80.0));
        const double t = std::tan (pi * turnover / rate);
        double candidate = (1.0 - t) / (1.0 + t);
        if (candidate < 0.0)
            candidate = 0.0;
        // Low turnovers push lambda towards 1: 40 Hz gives about 0.9948 at 48000 Hz but 0.9974 at
        // 96000 Hz, where this cap takes effect.
        candidate = std::min (candidate, 0.995);

        double score = 10.0;
        for (int w = 1; w <= count; ++w)
            score = std::min (score, warpedAngle (candidate, points[(size_t) w], rate)
                                         - warpedAngle (candidate, points[(size_t) w - 1], rate));

        if (score > best)
        {
            best = score;
            lambda = candidate;
        }
    }
    return lambda;
}

// The window: the whole prototype squeezed onto as many taps as the low-band time
// budget allows, its energy, moment and the latency they imply.
void designWindow (SpectralLayout& l, float fftLowMs, double rate) noexcept
{
    const auto& prototypes = windowPrototypes();
    const double* p = prototypes.shape (l.order);
    const int length = l.frameLength;
    const double lowestEdgeDelay = warpGroupDelay (l.warpCoefficient, l.edgeHz[0], rate);
    const double fullDelayMs = lowestEdgeDelay * prototypes.centroid (l.order) * 1000.0 / rate;

    const double budget = fftLowMs <= 0.0f ? automaticBudgetMs : std::clamp ((double) fftLowMs, 1.0, 500.0);
    // The share of the full delay that the budget covers becomes the share of the taps. With 512
    // taps and half the delay allowed, floor(0.5 * 511) = 255, which gives 256 taps.
    const auto g = (int) std::floor (std::min (budget / fullDelayMs, 1.0) * (length - 1));
    l.analysisTaps = g < minimumTaps - 1 ? minimumTaps : std::min (g + 1, length);
    const int taps = l.analysisTaps;

    l.window.fill (0.0f);
    double energy = 0.0;
    double moment = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        // Stretches the tap index so the first and last taps land on the prototype's ends: with
        // 256 taps of 512, tap 1 reads position 511 / 255, about 2.004.
        const double position = (double) (length - 1) * k / (taps - 1);
        const auto i = (int) position;
        const int j = std::min (i + 1, length - 1);
        const auto w = (float) (p[i] + (position - i) * (p[j] - p[i]));
        l.window[(size_t) k] = w;
        energy += (double) (w * w);
        moment += k * ((double) w * (double) w);
    }
    l.windowEnergy = energy;
    l.windowMoment = moment;

    // Keeps the transform at least twice as long as the window: 2048 taps use 4096 points and 4096
    // taps use 8192.
    l.fftSize = taps >= 2049 ? 8192 : 4096;
    // Delay per tap at the lowest edge times the window's energy centroid, plus the frame wait.
    // Without warp, a centroid of 192.4 taps gives 192.4 + 15.5 = 207.9, rounded up to 208
    // samples.
    l.analysisLatency = (int32_t) std::ceil (lowestEdgeDelay * (moment / energy) + frameHopDelay);
}

void mapBins (SpectralLayout& l, int count, double rate) noexcept
{
    const double lambda = l.warpCoefficient;
    const int half = l.fftSize / 2;

    for (int b = 1; b < half; ++b)
    {
        // The frequency whose warped angle is 2 pi b / S.
        const double f = std::atan (std::tan (pi * b / l.fftSize) * (1.0 - lambda) / (1.0 + lambda)) * rate / pi;
        // Bins outside the range keep band -1 from the reset, as do bin 0 and the bin at half the
        // size, which the loop skips.
        if (f < l.edgeHz[0] || f > l.edgeHz[(size_t) count])
            continue;

        // Last band whose lower edge is at or below f; a bin on the top edge joins the last band.
        int lo = 0;
        int hi = count - 1;
        while (lo < hi)
        {
            // Rounds up so that lo = mid moves forward; with lo 0 and hi 1, rounding down would
            // give mid 0 again and the loop would not end.
            const int mid = (lo + hi + 1) / 2;
            if (l.edgeHz[(size_t) mid] <= f)
                lo = mid;
            else
                hi = mid - 1;
        }
        l.binBand[(size_t) b] = lo;
        if (l.binCount[(size_t) lo]++ == 0)
            l.firstBin[(size_t) lo] = b;
    }

    l.binsSideBySide = true;
    for (int k = 0; k < count; ++k)
        for (int b = l.firstBin[(size_t) k]; b < l.firstBin[(size_t) k] + l.binCount[(size_t) k]; ++b)
            if (l.binBand[(size_t) b] != k)
                l.binsSideBySide = false;
}

void designBandMeasures (SpectralLayout& l, int count) noexcept
{
    const double step = 2.0 * pi / l.fftSize;
    const auto lastWeight = (int) l.binWeight.size() - 1;

    for (int k = 0; k < count; ++k)
    {
        const double lower = l.edgeAngle[(size_t) k];
        const double upper = l.edgeAngle[(size_t) k + 1];
        l.narrow[(size_t) k] = l.binCount[(size_t) k] < minimumBinsPerBand;

        if (l.narrow[(size_t) k])
        {
            // Four direct transform points spread across the band's warped width.
            const int first = SpectralLayout::kernelCount * l.narrowCount;
            l.narrowBands[(size_t) l.narrowCount++] = k;
            for (int j = 0; j < SpectralLayout::kernelCount; ++j)
            {
                const double theta = lower + (upper - lower) * (j + 0.5) / SpectralLayout::kernelCount;
                l.pointCos[(size_t) (first + j)] = std::cos (theta);
                l.pointSin[(size_t) (first + j)] = std::sin (theta);
            }
            continue;
        }

        // Each bin weighs the part of the band's warped width it covers, so a band's
        // weights sum to its width on the same scale as a narrow band's four points.
        const int m0 = std::max (1, (int) std::ceil (lower / step));
        const int m1 = m0 + l.binCount[(size_t) k] - 1;
        for (int m = m0; m <= std::min (m1, lastWeight); ++m)
        {
            // The outer bins reach to the band edges and the rest take one full step. A band from
            // 9.6 to 13.2 steps with bins 10 to 13 gets 0.9, 1, 1 and 0.7, which sum to its width
            // of 3.6 steps.
            const double from = m == m0 ? lower : (m - 0.5) * step;
            const double to = m == m1 ? upper : (m + 0.5) * step;
            l.binWeight[(size_t) m] = (to - from) / (pi * l.windowEnergy);
        }
    }
}

void designCarriers (SpectralLayout& l, const BandLayout& bands, int count, double rate,
                     const PinkSpectrumTable& pinkTable, double carrierWidth) noexcept
{
    const double pinkRate = pinkTable.rate;
    const double centroid = l.windowMoment / l.windowEnergy;

    for (int b = 0; b < count; ++b)
    {
        auto& design = l.carriers[(size_t) b];
        design = designCarrierBand (l.edgeHz[(size_t) b], l.edgeHz[(size_t) b + 1], bands.centreHz[(size_t) b], rate,
                                    pinkRate);
        const double fcRef = design.reference.centreHz;
        l.increments[(size_t) b] = oscillatorIncrement (fcRef, rate);

        // Higher bands wait less in the warped frame; delay them to the common latency.
        const double ownDelay = warpGroupDelay (l.warpCoefficient, fcRef, rate) * centroid;
        // The latency includes the frame wait, so that is taken off too: latency 208 with an own
        // delay of 150 leaves 42.5 samples. The result is held at zero or above.
        l.bandDelay[(size_t) b] = std::max (0.0, l.analysisLatency - ownDelay - frameHopDelay);
        l.carrierNorm[(size_t) b] = 1.0 / std::sqrt (design.referenceEnergy);
    }

    // A second pass, because the overlap power at one band's centre takes the carriers of all
    // bands, which must be designed by then.
    for (int m = 0; m < count; ++m)
    {
        const double omega = 2.0 * pi * l.carriers[(size_t) m].reference.centreHz / rate;
        l.carrierNorm[(size_t) m] /= std::sqrt (carrierOverlapPower (l.carriers.data(), count, omega));
    }

    l.carrierWidth = carrierWidth;
    for (int b = 0; b < count; ++b)
        l.widths[(size_t) b] = designBandWidth (l.carriers[(size_t) b], pinkTable, carrierWidth);
}
} // namespace

SpectralLayout::SpectralLayout()
{
    // Zero would name the first band, so -1 marks bins that belong to none.
    binBand.fill (-1);
}

double warpGroupDelay (double lambda, double hz, double rate) noexcept
{
    // With lambda 0 this is 1 at every frequency. With lambda 0.5 it is 3 samples at 0 Hz and 1/3
    // at half the rate, so low frequencies wait longest.
    return (1.0 - lambda * lambda) / (1.0 + lambda * lambda - 2.0 * lambda * std::cos (2.0 * pi * hz / rate));
}

double spectralDelayMs (const SpectralLayout& l, double rate) noexcept
{
    return l.windowMoment / l.windowEnergy * (1000.0 / rate) * warpGroupDelay (l.warpCoefficient, l.edgeHz[0], rate);
}

void designSpectralLayout (const SpectralLayoutRequest& request, SpectralLayout& l) noexcept
{
    const auto& s = request.settings;
    const double rate = request.rate;
    const bool knownOrder = request.order >= WindowPrototypes::minOrder && request.order <= WindowPrototypes::maxOrder;
    l.order = knownOrder ? request.order : WindowPrototypes::minOrder;
    l.frameLength = 1 << l.order;

    const int count = std::clamp (s.bandCount, 1, maxBands);
    const auto bands = computeBandLayout (count, s.startHz, s.endHz, rate);
    l.bandCount = count;
    l.startHz = s.startHz;
    l.endHz = s.endHz;
    l.fftLowMs = s.fftLowMs;
    l.edgeHz = bands.edgeHz;
    // The layout may hold an earlier design, and later steps count up from these values. Arrays
    // not cleared here, such as edgeAngle and bandDelay, are valid only for the current bands.
    l.binBand.fill (-1);
    l.narrow.fill (false);
    l.narrowCount = 0;
    l.binWeight.fill (0.0);
    l.binCount.fill (0);
    l.firstBin.fill (0);
    l.carrierNorm.fill (0.0);

    l.warpCoefficient = chooseWarp (l, count, rate);
    designWindow (l, s.fftLowMs, rate);

    for (int e = 0; e <= count; ++e)
        l.edgeAngle[(size_t) e] = warpedAngle (l.warpCoefficient, l.edgeHz[(size_t) e], rate);

    mapBins (l, count, rate);
    designBandMeasures (l, count);
    // The pink table is dereferenced here, so a request must set it; its default is null.
    designCarriers (l, bands, count, rate, *request.pinkTable, request.carrierWidth);
}
} // namespace sibilo
