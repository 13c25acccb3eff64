#pragma once

#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/CarrierStep.h"
#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/core/NumericConstants.h"
#include "engine/core/OutputSmoothing.h"
#include "engine/settings/EngineSettings.h"
#include "engine/simd/KernelSet.h"
#include "engine/spectral/FrameTransform.h"
#include "engine/spectral/SpectralLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sibilo
{
// The "Spectral (FFT)" engine: a chain of first-order all-passes turns each input
// channel into a frequency-warped tap line; every 32 samples the lines are
// windowed and transformed, bin powers are gathered into the bands of the layout
// (bands with fewer than four bins use four direct transform points instead), every
// band is delayed to share one latency, and a follower turns it into the band level.
// Everything is sized at construction and prepare; nothing allocates afterwards.
struct SpectralEngine
{
    static constexpr int maxFrame = SpectralLayout::maxFrame;
    static constexpr int maxFft = SpectralLayout::maxFft;
    static constexpr int hop = 32;

    SpectralEngine();
    SpectralEngine (const SpectralEngine&) = delete;
    SpectralEngine& operator= (const SpectralEngine&) = delete;

    EngineSettings settings; // as guardForSpectral leaves it, band count clamped
    double rate = 48000.0;
    SpectralLayout layout;

    struct Channel
    {
        std::array<float, maxFrame> taps {}; // the warped frame captured for the next analysis
        std::array<double, maxFrame - 1> allpassState {};
        std::array<float, maxFft> work {}; // the transform's real parts, then its imaginary parts
        std::array<double, maxBands> rawMagnitude {};
        std::array<double, maxBands> levelTarget {}; // magnitude after the band delay
        std::array<double, maxBands> level {};       // the follower output, the band level
    };
    Channel channels[2];
    std::array<float, maxFft> windowedTaps[2] {}; // each channel's windowed frame, zero beyond its taps
    int framesZeroFrom[2] { maxFft, maxFft };     // where the zeros of each frame begin, at the latest
    std::array<double, maxFft> binTerms {}; // each bin's weighted power in the last frame, both channels side by side
    std::array<double, maxBands * SpectralLayout::kernelCount> narrowReal[2] {};
    std::array<double, maxBands * SpectralLayout::kernelCount> narrowImaginary[2] {};
    const KernelSet* kernels; // the widest this processor runs, unless the pipeline chose another

    // Layouts and carrier widths come as designs finished elsewhere: the per-block
    // update leaves them alone.
    bool layoutsFromDesigner = false;

    CarrierBank carriers;

    // Band delay rings: per channel and band, ringLength floats.
    std::vector<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;
    int32_t fill = 0;

    int32_t hopCounter = 0;

    OutputSmoothing output;
    std::array<float, maxBands> peak {}; // largest |band contribution| in the current chunk

    PinkSpectrumTable pinkTable;
    FrameTransform fft4096;
    FrameTransform fft8192;

    float& ringAt (int channel, int band, int index) noexcept
    {
        return ring[((size_t) (channel * maxBands + band)) * (size_t) ringLength + (size_t) index];
    }
};

// Sizes everything that depends on the host rate (transforms, band-delay rings) and
// configures. May allocate: called from prepareToPlay only.
void prepareSpectralEngine (SpectralEngine& engine, double hostRate, const EngineSettings& settings);

// Sets the analysis size and settings, designs the layout and resets with the fixed seed.
void configureSpectralEngine (SpectralEngine& engine, int order, const EngineSettings& settings) noexcept;

// The same with a layout designed elsewhere for these settings at `rate`.
void configureSpectralEngineWith (SpectralEngine& engine, const EngineSettings& settings, double rate,
                                  const PinkSpectrumTable& pinkTable, const SpectralLayout& layout) noexcept;

// Puts a layout designed elsewhere into effect (as designSpectralLayout does with its own).
void installSpectralLayout (SpectralEngine& engine, const SpectralLayout& layout) noexcept;

// Starts the ramps of a layout's carrier widths (the layout in effect, at another width).
void startSpectralWidths (SpectralEngine& engine, const SpectralLayout& layout) noexcept;

// Designs the layout for the engine's settings, rate and order and puts it into
// effect: carriers re-designed at the bandwidth in effect, analysis restarted from
// silence. Noise and oscillator phases run on.
void designSpectralLayout (SpectralEngine& engine) noexcept;

// Puts the layout in effect (engine.layout, designed elsewhere) into the carriers and
// restarts the analysis from silence.
void installSpectralCarriers (SpectralEngine& engine) noexcept;

void resetSpectralEngine (SpectralEngine& engine, uint32_t seed) noexcept;

// The block's settings: re-design when the layout or the low-band budget changed,
// carrier widths, follower coefficients and band gain targets.
void updateSpectralForBlock (SpectralEngine& engine, const EngineSettings& settings) noexcept;

// Advances both warped tap lines by one sample; every 32nd call analyses a frame.
void processSpectralSample (SpectralEngine& engine, double left, double right) noexcept;

// The same for n samples at once, the tap lines run by the kernels' wavefront;
// onFrame (sample index) follows every analysed frame. Same results as n calls of
// processSpectralSample.
void processSpectralSamples (SpectralEngine& engine, const KernelSet& kernels, const double* left, const double* right,
                             int n, void (*onFrame) (void* context, int sample), void* context) noexcept;

// The warped-frame delay of the lowest band edge in milliseconds, what the editor shows.
double spectralDelayMs (const SpectralEngine& engine) noexcept;

// One band's contribution for one channel and sample: the band level follows its
// target (the delayed magnitude of the last frame), then scales the band's carrier and
// band gain; the band's peak follows. The straightforward per-sample form, run where
// the vector kernels do not run.
inline double spectralBandSample (SpectralEngine& e, int channel, int band, double levelTarget, double gain) noexcept
{
    auto& level = e.channels[channel].level[(size_t) band];
    const double k = levelTarget > level ? e.output.attackCoef : e.output.releaseCoef;
    level = levelTarget + k * (level - levelTarget);
    if (level < levelFlushThreshold)
        level = 0.0;

    const double c =
        carrierSample (e.carriers.channel[channel], band, e.settings.carrier, e.layout.carrierNorm[(size_t) band]);
    const double value = c * level * gain;
    e.peak[(size_t) band] = std::max (e.peak[(size_t) band], (float) std::abs (value));
    return value;
}
} // namespace sibilo
