#include "engine/spectral/SpectralEngine.h"

#include "engine/design/BarkScale.h"
#include "engine/design/PinkResponse.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/settings/Guards.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sibilo
{
namespace
{
using std::numbers::pi;

constexpr int warpCandidates = 81;
constexpr int referenceEnergyPoints = 512;
constexpr int minimumTaps = 32;
constexpr int minimumBinsPerBand = 4;
constexpr double frameHopDelay = 15.5; // average wait for the next frame, plus half a sample
constexpr double automaticBudgetMs = 500.0;

// Warped angle (radians per tap) of a frequency for an all-pass chain with coefficient lambda.
double warpedAngle (double lambda, double hz, double rate) noexcept
{
    const double k = (1.0 + lambda) / (1.0 - lambda);
    return 2.0 * std::atan (k * std::tan (pi * hz / rate));
}

// The settings as the spectral engine keeps them; non-finite values never reach
// the arithmetic (finite values pass unchanged).
EngineSettings guardSettings (const EngineSettings& r) noexcept
{
    EngineSettings s = r;
    s.startHz = finiteOr (r.startHz, 100.0f);
    s.endHz = finiteOr (r.endHz, 10000.0f);
    s.outputWidth = finiteOr (r.outputWidth, 1.0f);
    s.attackMs = finiteOr (r.attackMs, 0.5f);
    s.releaseMs = finiteOr (r.releaseMs, 5.0f);
    s.outputGainDb = finiteOr (r.outputGainDb, -3.0f);
    for (auto& g : s.bandGainDb)
        g = finiteOr (g, 0.0f);
    return s;
}

void updateFollowersAndGains (SpectralEngine& e) noexcept
{
    e.settings.bandCount = std::clamp (e.settings.bandCount, 1, maxBands);
    e.attackCoef = timeConstantCoef (e.rate, std::max ((double) e.settings.attackMs, 0.5));
    e.releaseCoef = timeConstantCoef (e.rate, std::max ((double) e.settings.releaseMs, 5.0));

    for (size_t i = 0; i < maxBands; ++i)
        e.bandGainTarget[i] = bandGainFromDb (e.settings.bandGainDb[i]);
}

void clearAnalysisState (SpectralEngine& e) noexcept
{
    for (auto& c : e.channels)
    {
        c.taps.fill (0.0f);
        c.allpassState.fill (0.0);
        c.rawMagnitude.fill (0.0);
        c.levelTarget.fill (0.0);
        c.level.fill (0.0);
    }
    e.hopCounter = 0;
    e.writeIndex = 0;
    e.fill = 0;
    e.peak.fill (0.0f);
}

double chooseWarp (const SpectralEngine& e, int count) noexcept
{
    // Band edges equally spaced in Bark across the whole range.
    std::array<double, maxBands + 1> points {};
    const double z0 = barkFromHz (e.edgeHz[0]);
    const double z1 = barkFromHz (e.edgeHz[(size_t) count]);
    points[0] = e.edgeHz[0];
    for (int w = 1; w < count; ++w)
        points[(size_t) w] = hzFromBark (z0 + w * (z1 - z0) / count);
    points[(size_t) count] = e.edgeHz[(size_t) count];

    // The warp that makes the narrowest band widest in the warped domain.
    double best = -1.0;
    double lambda = 0.0;
    for (int n = 0; n < warpCandidates; ++n)
    {
        const double turnover = std::min (0.249 * e.rate, 40.0 * std::pow (500.0, n / 80.0));
        const double t = std::tan (pi * turnover / e.rate);
        double candidate = (1.0 - t) / (1.0 + t);
        if (candidate < 0.0)
            candidate = 0.0;
        candidate = std::min (candidate, 0.995);

        double score = 10.0;
        for (int w = 1; w <= count; ++w)
            score = std::min (score, warpedAngle (candidate, points[(size_t) w], e.rate)
                                         - warpedAngle (candidate, points[(size_t) w - 1], e.rate));

        if (score > best)
        {
            best = score;
            lambda = candidate;
        }
    }
    return lambda;
}

void designWindow (SpectralEngine& e) noexcept
{
    const double* p = e.prototypes.shape (e.order);
    const int length = e.frameLength;
    const double lowestEdgeDelay = warpGroupDelay (e.warpCoefficient, e.edgeHz[0], e.rate);
    const double fullDelayMs = lowestEdgeDelay * e.prototypeCentroid[(size_t) e.order] * 1000.0 / e.rate;

    const double budget = e.settings.fftLowMs <= 0.0f ? automaticBudgetMs
                                                      : std::clamp ((double) e.settings.fftLowMs, 1.0, 500.0);
    const auto g = (int) std::floor (std::min (budget / fullDelayMs, 1.0) * (length - 1));
    e.analysisTaps = g < minimumTaps - 1 ? minimumTaps : std::min (g + 1, length);
    const int taps = e.analysisTaps;

    // A shortened window is the whole prototype squeezed onto fewer taps.
    e.window.fill (0.0f);
    double energy = 0.0;
    double moment = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        const double position = (double) (length - 1) * k / (taps - 1);
        const auto i = (int) position;
        const int j = std::min (i + 1, length - 1);
        const auto w = (float) (p[i] + (position - i) * (p[j] - p[i]));
        e.window[(size_t) k] = w;
        energy += (double) (w * w);
        moment += k * ((double) w * (double) w);
    }
    e.windowEnergy = energy;
    e.windowMoment = moment;

    e.fftSize = taps >= 2049 ? 8192 : 4096;
    e.analysisLatency = (int32_t) std::ceil (lowestEdgeDelay * (moment / energy) + frameHopDelay);
}

void mapBins (SpectralEngine& e, int count) noexcept
{
    const double lambda = e.warpCoefficient;
    const int half = e.fftSize / 2;

    for (int b = 1; b < half; ++b)
    {
        // The frequency whose warped angle is 2 pi b / S.
        const double f = std::atan (std::tan (pi * b / e.fftSize) * (1.0 - lambda) / (1.0 + lambda)) * e.rate / pi;
        if (f < e.edgeHz[0] || f > e.edgeHz[(size_t) count])
            continue;

        // Last band whose lower edge is at or below f; a bin on the top edge joins the last band.
        int lo = 0;
        int hi = count - 1;
        while (lo < hi)
        {
            const int mid = (lo + hi + 1) / 2;
            if (e.edgeHz[(size_t) mid] <= f)
                lo = mid;
            else
                hi = mid - 1;
        }
        e.binBand[(size_t) b] = lo;
        ++e.binCount[(size_t) lo];
    }
}

void designBandMeasures (SpectralEngine& e, int count) noexcept
{
    const double step = 2.0 * pi / e.fftSize;
    const auto lastWeight = (int) e.binWeight.size() - 1;

    for (int k = 0; k < count; ++k)
    {
        const double lower = e.edgeAngle[(size_t) k];
        const double upper = e.edgeAngle[(size_t) k + 1];
        e.narrow[(size_t) k] = e.binCount[(size_t) k] < minimumBinsPerBand;

        if (e.narrow[(size_t) k])
        {
            // Four direct transform points spread across the band's warped width.
            for (int j = 0; j < SpectralEngine::kernelCount; ++j)
            {
                const double theta = lower + (upper - lower) * (j + 0.5) / SpectralEngine::kernelCount;
                const std::complex<double> rotation (std::cos (theta), std::sin (theta));
                std::complex<double> z (1.0, 0.0);
                float* re = e.kernel (k, j, 0);
                float* im = e.kernel (k, j, 1);
                for (int n = 0; n < e.analysisTaps; ++n)
                {
                    re[n] = (float) z.real();
                    im[n] = (float) z.imag();
                    z *= rotation;
                }
            }
            continue;
        }

        // Each bin weighs the part of the band's warped width it covers, so a band's
        // weights sum to its width on the same scale as a narrow band's four points.
        const int m0 = std::max (1, (int) std::ceil (lower / step));
        const int m1 = m0 + e.binCount[(size_t) k] - 1;
        for (int m = m0; m <= std::min (m1, lastWeight); ++m)
        {
            const double from = m == m0 ? lower : (m - 0.5) * step;
            const double to = m == m1 ? upper : (m + 0.5) * step;
            e.binWeight[(size_t) m] = (to - from) / (pi * e.windowEnergy);
        }
    }
}

void designCarriers (SpectralEngine& e, const BandLayout& layout, int count) noexcept
{
    const double centroid = e.windowMoment / e.windowEnergy;

    for (int l = 0; l < count; ++l)
    {
        auto& v = e.voices[(size_t) l];
        auto& left = v.carrierFilter[0];
        const double lo = e.edgeHz[(size_t) l];
        const double hi = e.edgeHz[(size_t) l + 1];
        const double centre = layout.centreHz[(size_t) l];

        designBandPass (left.reference, lo, hi, e.rate, 1.0, centre);
        left.fcRef = left.reference.centreHz;
        left.bwRef = left.reference.bandwidthHz;
        initialiseCarrierFilter (left, lo, hi, e.rate, centre,
                                 pinkBandEnergy (e.pinkTable.rate, left.reference, referenceEnergyPoints));
        v.carrierFilter[1] = left;
        v.oscillator[0].increment = v.oscillator[1].increment = oscillatorIncrement (left.fcRef, e.rate);

        // Higher bands wait less in the warped frame; delay them to the common latency.
        const double ownDelay = warpGroupDelay (e.warpCoefficient, left.fcRef, e.rate) * centroid;
        e.bandDelay[(size_t) l] = std::max (0.0, e.analysisLatency - ownDelay - frameHopDelay);
        e.carrierNorm[(size_t) l] = 1.0 / std::sqrt (left.referenceEnergy);
    }

    // Overlapping reference bands must not sum above unity at any band centre.
    for (int m = 0; m < count; ++m)
    {
        const double omega = 2.0 * pi * e.voices[(size_t) m].carrierFilter[0].fcRef / e.rate;
        double sum = 0.0;
        for (int k = 0; k < count; ++k)
            sum += pairMagnitudeSquared (e.voices[(size_t) k].carrierFilter[0].reference.coefficients, omega);
        e.carrierNorm[(size_t) m] /= std::sqrt (std::max (sum, 1.0));
    }

    const double x = carrierWidthFor (e.settings.carrier, e.settings.carrierBandwidth);
    for (int l = 0; l < count; ++l)
    {
        auto& v = e.voices[(size_t) l];
        designCarrierFilter (v.carrierFilter[0], e.pinkTable, true, x);
        mirrorCarrierFilter (v.carrierFilter[0], v.carrierFilter[1], true);
    }
}

void analyseFrame (SpectralEngine& e, int channel) noexcept
{
    auto& c = e.channels[channel];
    const int taps = e.analysisTaps;
    const int count = e.settings.bandCount;

    std::fill (c.work.begin(), c.work.begin() + 2 * e.fftSize, 0.0f);
    for (int k = 0; k < taps; ++k)
        c.work[(size_t) k] = c.taps[(size_t) k] * e.window[(size_t) k];
    std::copy (c.work.begin(), c.work.begin() + taps, e.windowedTaps.begin());

    auto& fft = e.fftSize == 8192 ? *e.fft8192 : *e.fft4096;
    fft.performRealOnlyForwardTransform (c.work.data(), true);

    std::array<double, maxBands> power {};
    for (int b = 1; b < e.fftSize / 2; ++b)
    {
        const int band = e.binBand[(size_t) b];
        if (band < 0 || e.narrow[(size_t) band])
            continue;
        const double re = c.work[2 * (size_t) b];
        const double im = c.work[2 * (size_t) b + 1];
        power[(size_t) band] += (re * re + im * im) * e.binWeight[(size_t) b];
    }

    for (int k = 0; k < count; ++k)
    {
        if (! e.narrow[(size_t) k])
            continue;

        double sumSquares = 0.0;
        for (int j = 0; j < SpectralEngine::kernelCount; ++j)
        {
            const float* re = e.kernel (k, j, 0);
            const float* im = e.kernel (k, j, 1);
            double xr = 0.0;
            double xi = 0.0;
            for (int n = 0; n < taps; ++n)
            {
                xr += (double) e.windowedTaps[(size_t) n] * re[n];
                xi -= (double) e.windowedTaps[(size_t) n] * im[n];
            }
            sumSquares += xr * xr + xi * xi;
        }
        const double width = e.edgeAngle[(size_t) k + 1] - e.edgeAngle[(size_t) k];
        power[(size_t) k] = width * sumSquares / (4.0 * pi * e.windowEnergy);
    }

    const int mask = e.ringLength - 1;
    for (int j = 0; j < count; ++j)
    {
        const double m = std::sqrt (std::max (power[(size_t) j], 0.0));
        c.rawMagnitude[(size_t) j] = m;
        e.ringAt (channel, j, e.writeIndex) = (float) m;

        // Fractional delay in frames by linear interpolation between two ring entries.
        const double d = e.bandDelay[(size_t) j] / SpectralEngine::hop;
        const auto whole = (int) d;
        const double frac = d - whole;
        const double a = e.fill >= whole ? e.ringAt (channel, j, (e.writeIndex - whole) & mask) : 0.0;
        const double b = e.fill > whole ? e.ringAt (channel, j, (e.writeIndex - whole - 1) & mask) : 0.0;
        c.levelTarget[(size_t) j] = a + (b - a) * frac;
    }
}

// Tap k is the input through k all-pass sections (-lambda + z^-1) / (1 - lambda z^-1);
// every section advances on every sample, the taps are kept only for a frame. Both
// channels' chains advance in the same loop: each chain is a serial dependency, so
// interleaving them lets the processor overlap the two.
template <bool capture>
void advanceTapLines (SpectralEngine::Channel& l, SpectralEngine::Channel& r, double xL, double xR, double lambda,
                      int taps) noexcept
{
    if constexpr (capture)
    {
        l.taps[0] = (float) xL;
        r.taps[0] = (float) xR;
    }
    for (int k = 1; k < taps; ++k)
    {
        const auto i = (size_t) k - 1;
        const double yL = l.allpassState[i] - lambda * xL;
        const double yR = r.allpassState[i] - lambda * xR;
        l.allpassState[i] = lambda * yL + xL;
        r.allpassState[i] = lambda * yR + xR;
        if constexpr (capture)
        {
            l.taps[(size_t) k] = (float) yL;
            r.taps[(size_t) k] = (float) yR;
        }
        xL = yL;
        xR = yR;
    }
}
} // namespace

SpectralEngine::SpectralEngine()
    : kernels ((size_t) maxBands * kernelCount * 2 * maxFrame, 0.0f)
{
    binBand.fill (-1);
    for (int o = WindowPrototypes::minOrder; o <= WindowPrototypes::maxOrder; ++o)
    {
        const double* p = prototypes.shape (o);
        double energy = 0.0;
        double moment = 0.0;
        for (int k = 0; k < (1 << o); ++k)
        {
            energy += p[k] * p[k];
            moment += k * p[k] * p[k];
        }
        prototypeCentroid[(size_t) o] = moment / energy;
    }
}

SpectralEngine::~SpectralEngine() = default;

double warpGroupDelay (double lambda, double hz, double rate) noexcept
{
    return (1.0 - lambda * lambda) / (1.0 + lambda * lambda - 2.0 * lambda * std::cos (2.0 * pi * hz / rate));
}

double spectralDelayMs (const SpectralEngine& e) noexcept
{
    return e.windowMoment / e.windowEnergy * (1000.0 / e.rate)
           * warpGroupDelay (e.warpCoefficient, e.edgeHz[0], e.rate);
}

void prepareSpectralEngine (SpectralEngine& engine, double hostRate, const EngineSettings& r)
{
    engine.rate = sanitiseRate (hostRate);

    if (engine.fft4096 == nullptr)
        engine.fft4096 = std::make_unique<juce::dsp::FFT> (12);
    if (engine.fft8192 == nullptr)
        engine.fft8192 = std::make_unique<juce::dsp::FFT> (13);

    // Each ring holds more than the longest band delay, half a second of frames.
    const int samples = smallestPowerOfTwoAtLeast ((int64_t) (0.5 * engine.rate) + 36);
    engine.ringLength = smallestPowerOfTwoAtLeast (samples / SpectralEngine::hop + 4);
    engine.ring.assign ((size_t) 2 * maxBands * (size_t) engine.ringLength, 0.0f);
    engine.writeIndex = engine.fill = 0;

    buildPinkSpectrum (engine.pinkTable, engine.rate);
    configureSpectralEngine (engine, r.fftOrder, r);
}

void configureSpectralEngine (SpectralEngine& engine, int order, const EngineSettings& r) noexcept
{
    engine.order = order >= WindowPrototypes::minOrder && order <= WindowPrototypes::maxOrder ? order : 7;
    engine.frameLength = 1 << engine.order;

    engine.settings = guardSettings (r);
    engine.smoothingCoef = std::exp (-1.0 / (0.02 * engine.rate));
    engine.outputGain = std::pow (10.0, engine.settings.outputGainDb / 20.0);
    engine.outputWidth = engine.settings.outputWidth;

    for (auto& c : engine.channels)
    {
        c.taps.fill (0.0f);
        c.work.fill (0.0f);
        c.rawMagnitude.fill (0.0);
        c.level.fill (0.0);
    }
    engine.peak.fill (0.0f);

    designSpectralLayout (engine);
    updateFollowersAndGains (engine);
    engine.bandGainCurrent = engine.bandGainTarget;

    resetSpectralEngine (engine, fixedNoiseSeed);
}

void designSpectralLayout (SpectralEngine& e) noexcept
{
    const int count = std::clamp (e.settings.bandCount, 1, maxBands);
    const auto layout = computeBandLayout (count, e.settings.startHz, e.settings.endHz, e.rate);
    e.edgeHz = layout.edgeHz;
    e.binBand.fill (-1);
    e.narrow.fill (false);
    e.binWeight.fill (0.0);
    e.binCount.fill (0);
    e.carrierNorm.fill (0.0);

    e.warpCoefficient = chooseWarp (e, count);
    designWindow (e);

    for (int l = 0; l <= count; ++l)
        e.edgeAngle[(size_t) l] = warpedAngle (e.warpCoefficient, e.edgeHz[(size_t) l], e.rate);

    mapBins (e, count);
    designBandMeasures (e, count);
    designCarriers (e, layout, count);
    clearAnalysisState (e);
}

void reseedCarriers (SpectralEngine& engine, uint32_t seed) noexcept
{
    for (int i = 0; i < maxBands; ++i)
    {
        auto& v = engine.voices[(size_t) i];
        seedNoisePair (v.noise[0], v.noise[1], seed, i);
    }
}

void resetSpectralEngine (SpectralEngine& engine, uint32_t seed) noexcept
{
    engine.hopCounter = 0;
    engine.writeIndex = engine.fill = 0;
    engine.peak.fill (0.0f);
    engine.bandGainCurrent = engine.bandGainTarget;
    engine.outputWidth = engine.settings.outputWidth;
    engine.outputGain = std::pow (10.0, engine.settings.outputGainDb / 20.0);

    for (auto& c : engine.channels)
    {
        c.allpassState.fill (0.0);
        c.taps.fill (0.0f);
        c.rawMagnitude.fill (0.0);
        c.levelTarget.fill (0.0);
        c.level.fill (0.0);
    }

    reseedCarriers (engine, seed);
    for (auto& v : engine.voices)
        for (int ch = 0; ch < 2; ++ch)
            resetCarrierState (v.carrierFilter[ch], v.oscillator[ch], engine.settings.carrier);
}

void updateSpectralForBlock (SpectralEngine& engine, const EngineSettings& r) noexcept
{
    const auto next = guardSettings (r);
    const auto& previous = engine.settings;
    const bool layoutChanged = std::clamp (next.bandCount, 1, maxBands) != previous.bandCount
                               || next.startHz != previous.startHz || next.endHz != previous.endHz;
    const bool budgetChanged = next.fftLowMs != previous.fftLowMs;

    engine.settings = next;
    if (layoutChanged || budgetChanged)
        designSpectralLayout (engine);

    const int count = std::clamp (engine.settings.bandCount, 1, maxBands);
    const double x = carrierWidthFor (engine.settings.carrier, engine.settings.carrierBandwidth);
    for (int l = 0; l < count; ++l)
    {
        auto& v = engine.voices[(size_t) l];
        designCarrierFilter (v.carrierFilter[0], engine.pinkTable, false, x);
        mirrorCarrierFilter (v.carrierFilter[0], v.carrierFilter[1], false);
    }

    updateFollowersAndGains (engine);
}

void processSpectralSample (SpectralEngine& engine, double left, double right) noexcept
{
    auto& l = engine.channels[0];
    auto& r = engine.channels[1];
    if (engine.hopCounter == SpectralEngine::hop - 1)
        advanceTapLines<true> (l, r, left, right, engine.warpCoefficient, engine.analysisTaps);
    else
        advanceTapLines<false> (l, r, left, right, engine.warpCoefficient, engine.analysisTaps);

    if (++engine.hopCounter == SpectralEngine::hop)
    {
        engine.hopCounter = 0;
        analyseFrame (engine, 0);
        analyseFrame (engine, 1);
        engine.writeIndex = (engine.writeIndex + 1) & (engine.ringLength - 1);
        engine.fill = std::min (engine.fill + 1, engine.ringLength);
    }
}
} // namespace sibilo
