#include "engine/spectral/SpectralEngine.h"

#include "engine/core/PowerOfTwo.h"
#include "engine/core/Smoothing.h"
#include "engine/settings/Fallbacks.h"
#include "engine/settings/SettingsLayers.h"
#include "engine/spectral/WindowPrototype.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sibilo
{
namespace
{
constexpr double shortestAttackMs = 0.5;
constexpr double shortestReleaseMs = 5.0;

void updateFollowersAndGains (SpectralEngine& e) noexcept
{
    e.settings.bandCount = std::clamp (e.settings.bandCount, 1, maxBands);
    e.output.attackCoef = timeConstantCoef (e.rate, std::max ((double) e.settings.attackMs, shortestAttackMs));
    e.output.releaseCoef = timeConstantCoef (e.rate, std::max ((double) e.settings.releaseMs, shortestReleaseMs));
    setBandGainTargets (e.output, e.settings);
}

// The analysis restarts from silence: tap lines, magnitudes, levels, the frame hop and
// the band-delay rings (whose old contents are never read again with fill 0).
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

// What a configuration does around its layout (whose installation restarts the
// analysis): the smoother for the rate, followers and gains for the settings, then a
// reset to the fixed seed, which settles every smoothed value.
template <typename PutLayout>
void restartConfiguration (SpectralEngine& engine, PutLayout putLayout) noexcept
{
    engine.output.smoothingCoef = parameterSmoothingCoef (engine.rate);
    putLayout();
    updateFollowersAndGains (engine);
    resetSpectralEngine (engine, fixedNoiseSeed);
}

void applyWidth (SpectralEngine& e, bool applyNow) noexcept
{
    const int count = std::clamp (e.settings.bandCount, 1, maxBands);
    const double width = carrierWidthFor (e.settings.carrier, e.settings.carrierBandwidth);
    applyCarrierWidth (e.carriers, count, e.pinkTable, applyNow, width);
}

// Each band's power in the frame just transformed: its bins' weighted powers added in
// bin order. A band's bins lie side by side (their frequencies rise with the bin), so
// the terms are made for every bin first, independently of each other (by the vector
// kernels, both channels' terms of a bin side by side), and then eight bands' sums run
// side by side, each its own chain of additions in bin order holding both channels: the
// same additions in the same order as one running sum, without waiting on each one.
void sumBinPowers (SpectralEngine& e, std::array<double, maxBands> (&power)[2]) noexcept
{
    const auto& l = e.layout;
    const int count = e.settings.bandCount;
    const float* re[2] = { e.channels[0].work.data(), e.channels[1].work.data() };
    const float* im[2] = { re[0] + SpectralEngine::maxFft / 2, re[1] + SpectralEngine::maxFft / 2 };

    if (! l.binsSideBySide)
    {
        for (int b = 1; b < l.fftSize / 2; ++b)
        {
            const int band = l.binBand[(size_t) b];
            if (band < 0 || l.narrow[(size_t) band])
                continue;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = re[ch][b], y = im[ch][b];
                power[ch][(size_t) band] += (x * x + y * y) * l.binWeight[(size_t) b];
            }
        }
        return;
    }

    int bands[maxBands];
    int measured = 0;
    int from = SpectralEngine::maxFft / 2, to = 0;
    for (int k = 0; k < count; ++k)
        if (! l.narrow[(size_t) k])
        {
            bands[measured++] = k;
            from = std::min (from, (int) l.firstBin[(size_t) k]);
            to = std::max (to, (int) (l.firstBin[(size_t) k] + l.binCount[(size_t) k]));
        }

    BinPowerJob job;
    for (int ch = 0; ch < 2; ++ch)
    {
        job.real[ch] = re[ch];
        job.imaginary[ch] = im[ch];
    }
    job.terms = e.binTerms.data();
    job.weight = l.binWeight.data();
    job.from = from;
    job.to = to;
    e.kernels->binPowers (job);

    // A bin's terms of both channels, as one value of two lanes.
    using Both = double __attribute__ ((vector_size (16)));
    const double* terms = e.binTerms.data();
    const auto termsAt = [terms] (int bin) noexcept {
        Both v;
        std::memcpy (&v, terms + 2 * bin, sizeof (v));
        return v;
    };

    constexpr int sideBySide = 8;
    for (int g = 0; g < measured; g += sideBySide)
    {
        const int n = std::min (sideBySide, measured - g);
        int first[sideBySide] {}, length[sideBySide] {};
        int common = SpectralEngine::maxFft;
        for (int j = 0; j < n; ++j)
        {
            first[j] = l.firstBin[(size_t) bands[g + j]];
            length[j] = l.binCount[(size_t) bands[g + j]];
            common = std::min (common, length[j]);
        }
        for (int j = n; j < sideBySide; ++j)
            first[j] = first[0]; // a chain without a band: summed and dropped

        // The bins every band of the group has, in eight chains held in registers.
        Both sum[sideBySide] {};
        for (int i = 0; i < common; ++i)
            for (int j = 0; j < sideBySide; ++j)
                sum[j] += termsAt (first[j] + i);

        // Then the rest of the longer bands, each chain on from where it stopped.
        for (int j = 0; j < n; ++j)
        {
            Both s = sum[j];
            for (int i = common; i < length[j]; ++i)
                s += termsAt (first[j] + i);
            power[0][(size_t) bands[g + j]] = s[0];
            power[1][(size_t) bands[g + j]] = s[1];
        }
    }
}

// One frame of both channels: window, transform, bin powers gathered into the bands,
// the narrow bands measured at their own points, then each band's magnitude delayed
// to the common latency.
void analyseFrames (SpectralEngine& e) noexcept
{
    const auto& l = e.layout;
    const int taps = l.analysisTaps;
    const int count = e.settings.bandCount;
    std::array<double, maxBands> power[2] {};

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& c = e.channels[channel];
        // The windowed frame, zero beyond its taps (nothing is written there but zeros).
        auto& frame = e.windowedTaps[channel];
        for (int k = 0; k < taps; ++k)
            frame[(size_t) k] = c.taps[(size_t) k] * l.window[(size_t) k];
        if (e.framesZeroFrom[channel] > taps)
            std::fill (frame.begin() + taps, frame.begin() + e.framesZeroFrom[channel], 0.0f);
        e.framesZeroFrom[channel] = taps;

        auto& fft = l.fftSize == 8192 ? e.fft8192 : e.fft4096;
        fft.forwardHalf (frame.data(), taps, c.work.data(), c.work.data() + SpectralEngine::maxFft / 2);
    }

    sumBinPowers (e, power);

    if (l.narrowCount > 0)
    {
        constexpr int points = SpectralLayout::kernelCount;
        NarrowBandJob job;
        job.tapCount = taps;
        job.pointCos = l.pointCos.data();
        job.pointSin = l.pointSin.data();
        job.points = (points * l.narrowCount + laneGroup - 1) / laneGroup * laneGroup;
        for (int channel = 0; channel < 2; ++channel)
        {
            job.taps[channel] = e.windowedTaps[channel].data();
            job.real[channel] = e.narrowReal[channel].data();
            job.imaginary[channel] = e.narrowImaginary[channel].data();
        }
        e.kernels->narrowBandPoints (job);

        for (int i = 0; i < l.narrowCount; ++i)
        {
            const int k = l.narrowBands[(size_t) i];
            if (k >= count)
                continue;
            const double width = l.edgeAngle[(size_t) k + 1] - l.edgeAngle[(size_t) k];
            for (int channel = 0; channel < 2; ++channel)
            {
                double sumSquares = 0.0;
                for (int j = 0; j < points; ++j)
                {
                    const double xr = e.narrowReal[channel][(size_t) (points * i + j)];
                    const double xi = e.narrowImaginary[channel][(size_t) (points * i + j)];
                    sumSquares += xr * xr + xi * xi;
                }
                power[channel][(size_t) k] = width * sumSquares / (4.0 * std::numbers::pi * l.windowEnergy);
            }
        }
    }

    const int mask = e.ringLength - 1;
    for (int channel = 0; channel < 2; ++channel)
    {
        auto& c = e.channels[channel];
        for (int j = 0; j < count; ++j)
        {
            const double m = std::sqrt (std::max (power[channel][(size_t) j], 0.0));
            c.rawMagnitude[(size_t) j] = m;
            e.ringAt (channel, j, e.writeIndex) = (float) m;

            // Fractional delay in frames by linear interpolation between two ring entries.
            const double d = l.bandDelay[(size_t) j] / SpectralEngine::hop;
            const auto whole = (int) d;
            const double frac = d - whole;
            const double a = e.fill >= whole ? e.ringAt (channel, j, (e.writeIndex - whole) & mask) : 0.0;
            const double b = e.fill > whole ? e.ringAt (channel, j, (e.writeIndex - whole - 1) & mask) : 0.0;
            c.levelTarget[(size_t) j] = a + (b - a) * frac;
        }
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
    : kernels (&widestKernelSet())
{
    windowPrototypes(); // built here, never on the audio thread
}

double spectralDelayMs (const SpectralEngine& engine) noexcept
{
    return spectralDelayMs (engine.layout, engine.rate);
}

void prepareSpectralEngine (SpectralEngine& engine, double hostRate, const EngineSettings& settings)
{
    engine.rate = sanitiseRate (hostRate);

    const auto* transform = &engine.kernels->transform;
    if (engine.fft4096.size() == 0 || engine.fft4096.preparedKernels() != transform)
        engine.fft4096.prepare (12, *transform);
    if (engine.fft8192.size() == 0 || engine.fft8192.preparedKernels() != transform)
        engine.fft8192.prepare (13, *transform);

    // Each ring holds more than the longest band delay, half a second of frames.
    const int samples = smallestPowerOfTwoAtLeast ((int64_t) (0.5 * engine.rate) + 36);
    engine.ringLength = smallestPowerOfTwoAtLeast (samples / SpectralEngine::hop + 4);
    engine.ring.assign ((size_t) 2 * maxBands * (size_t) engine.ringLength, 0.0f);
    engine.writeIndex = engine.fill = 0;

    buildPinkSpectrum (engine.pinkTable, engine.rate);
    configureSpectralEngine (engine, settings.fftOrder, settings);
}

void configureSpectralEngine (SpectralEngine& engine, int order, const EngineSettings& settings) noexcept
{
    engine.layout.order = order;
    engine.settings = guardForSpectral (settings);
    restartConfiguration (engine, [&engine] { designSpectralLayout (engine); });
}

void configureSpectralEngineWith (SpectralEngine& engine, const EngineSettings& settings, double rate,
                                  const PinkSpectrumTable& pinkTable, const SpectralLayout& layout) noexcept
{
    engine.rate = rate;
    engine.pinkTable = pinkTable;
    engine.settings = guardForSpectral (settings);
    restartConfiguration (engine, [&engine, &layout] { installSpectralLayout (engine, layout); });
}

void designSpectralLayout (SpectralEngine& e) noexcept
{
    SpectralLayoutRequest request;
    request.order = e.layout.order;
    request.settings = e.settings;
    request.rate = e.rate;
    request.pinkTable = &e.pinkTable;
    request.carrierWidth = carrierWidthFor (e.settings.carrier, e.settings.carrierBandwidth);
    designSpectralLayout (request, e.layout);
    installSpectralCarriers (e);
}

void installSpectralCarriers (SpectralEngine& e) noexcept
{
    for (int b = 0; b < e.layout.bandCount; ++b)
        installCarrierBand (e.carriers, b, e.layout.carriers[(size_t) b], e.layout.widths[(size_t) b],
                            e.layout.increments[(size_t) b]);
    clearAnalysisState (e);
}

void resetSpectralEngine (SpectralEngine& engine, uint32_t seed) noexcept
{
    clearAnalysisState (engine);
    settleOutput (engine.output, engine.settings);
    reseedCarriers (engine.carriers, seed);
    resetCarriers (engine.carriers, engine.settings.carrier);
}

void installSpectralLayout (SpectralEngine& engine, const SpectralLayout& layout) noexcept
{
    engine.layout = layout;
    engine.settings.bandCount = layout.bandCount;
    engine.settings.startHz = layout.startHz;
    engine.settings.endHz = layout.endHz;
    engine.settings.fftLowMs = layout.fftLowMs;
    installSpectralCarriers (engine);
}

void startSpectralWidths (SpectralEngine& engine, const SpectralLayout& layout) noexcept
{
    for (int b = 0; b < engine.layout.bandCount; ++b)
        startCarrierWidth (engine.carriers, b, layout.widths[(size_t) b]);
}

void updateSpectralForBlock (SpectralEngine& engine, const EngineSettings& settings) noexcept
{
    const auto next = guardForSpectral (settings);
    if (engine.layoutsFromDesigner)
    {
        // The layout in effect stays until a finished design replaces it.
        const auto inEffect = engine.settings;
        engine.settings = next;
        engine.settings.bandCount = inEffect.bandCount;
        engine.settings.startHz = inEffect.startHz;
        engine.settings.endHz = inEffect.endHz;
        engine.settings.fftLowMs = inEffect.fftLowMs;
        updateFollowersAndGains (engine);
        return;
    }

    const auto& previous = engine.settings;
    const bool layoutChanged = std::clamp (next.bandCount, 1, maxBands) != previous.bandCount
                               || next.startHz != previous.startHz || next.endHz != previous.endHz;
    const bool budgetChanged = next.fftLowMs != previous.fftLowMs;

    engine.settings = next;
    if (layoutChanged || budgetChanged)
        designSpectralLayout (engine);

    applyWidth (engine, false);
    updateFollowersAndGains (engine);
}

void processSpectralSample (SpectralEngine& engine, double left, double right) noexcept
{
    auto& l = engine.channels[0];
    auto& r = engine.channels[1];
    if (engine.hopCounter == SpectralEngine::hop - 1)
        advanceTapLines<true> (l, r, left, right, engine.layout.warpCoefficient, engine.layout.analysisTaps);
    else
        advanceTapLines<false> (l, r, left, right, engine.layout.warpCoefficient, engine.layout.analysisTaps);

    if (++engine.hopCounter == SpectralEngine::hop)
    {
        engine.hopCounter = 0;
        analyseFrames (engine);
        engine.writeIndex = (engine.writeIndex + 1) & (engine.ringLength - 1);
        engine.fill = std::min (engine.fill + 1, engine.ringLength);
    }
}
} // namespace sibilo

namespace sibilo
{
// A batch holds at most one frame boundary, so each batch captures at most one frame.
static_assert (TapLineJob::maxSamples <= SpectralEngine::hop);

void processSpectralSamples (SpectralEngine& engine, const KernelSet& kernels, const double* left, const double* right,
                             int n, void (*onFrame) (void*, int), void* context) noexcept
{
    for (int start = 0; start < n; start += kernels.tapLineSamples)
    {
        const int count = std::min (kernels.tapLineSamples, n - start);

        // The sample that meets a hop boundary is kept as the next frame's taps.
        const int untilCapture = SpectralEngine::hop - 1 - engine.hopCounter;

        TapLineJob job;
        job.sections = engine.layout.analysisTaps - 1;
        job.lambda = engine.layout.warpCoefficient;
        job.samples = count;
        job.captureSample = untilCapture < count ? untilCapture : -1;
        for (int ch = 0; ch < 2; ++ch)
        {
            job.state[ch] = engine.channels[ch].allpassState.data();
            job.taps[ch] = engine.channels[ch].taps.data();
        }
        job.input[0] = left + start;
        job.input[1] = right + start;
        kernels.tapLineBatch (job);

        for (int j = 0; j < count; ++j)
            if (++engine.hopCounter == SpectralEngine::hop)
            {
                engine.hopCounter = 0;
                analyseFrames (engine);
                engine.writeIndex = (engine.writeIndex + 1) & (engine.ringLength - 1);
                engine.fill = std::min (engine.fill + 1, engine.ringLength);
                onFrame (context, start + j);
            }
    }
}
} // namespace sibilo
