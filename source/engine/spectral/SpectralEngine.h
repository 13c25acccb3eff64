#pragma once

#include "engine/carriers/CarrierOscillator.h"
#include "engine/carriers/NoiseSource.h"
#include "engine/design/BandLayout.h"
#include "engine/settings/EngineSettings.h"
#include "engine/spectral/WindowPrototype.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace sibilo
{
// The "Spectral (FFT)" engine: a chain of first-order all-passes turns each input
// channel into a frequency-warped tap line; every 32 samples the lines are
// windowed and transformed, bin powers are gathered into the bands (bands with
// fewer than four bins use four direct transform points instead), every band is
// delayed to share one latency, and a follower turns it into the band level.
// Everything is sized at construction and prepare; nothing allocates afterwards.
struct SpectralEngine
{
    static constexpr int maxFrame = 4096;
    static constexpr int maxFft = 8192;
    static constexpr int hop = 32;
    static constexpr int kernelCount = 4;

    SpectralEngine();
    ~SpectralEngine();
    SpectralEngine (const SpectralEngine&) = delete;
    SpectralEngine& operator= (const SpectralEngine&) = delete;

    // settings
    EngineSettings settings;
    double rate = 48000.0;

    // configuration
    int32_t frameLength = 512;
    int32_t order = 9;
    double warpCoefficient = 0.0; // lambda
    int32_t analysisTaps = 512;   // G
    int32_t fftSize = 4096;       // S
    std::array<float, maxFrame> window {};
    double windowEnergy = 1.0; // W
    double windowMoment = 0.0; // K; K / W is the window's energy centroid in taps
    int32_t analysisLatency = 0; // D, engine samples

    // layout
    std::array<double, maxBands + 1> edgeHz {};
    std::array<double, maxBands + 1> edgeAngle {};
    std::array<int32_t, maxFft / 2 + 1> binBand {};
    std::array<double, maxFft / 2 + 65> binWeight {};
    std::array<int32_t, maxBands> binCount {};
    std::array<bool, maxBands> narrow {};
    std::vector<float> kernels; // band, kernel j, (re, im), maxFrame points
    std::array<double, maxBands> bandDelay {};
    std::array<double, maxBands> carrierNorm {};

    struct Channel
    {
        std::array<float, maxFrame> taps {};
        std::array<double, maxFrame - 1> allpassState {};
        std::array<float, 2 * maxFft> work {};
        std::array<double, maxBands> rawMagnitude {};
        std::array<double, maxBands> levelTarget {};
        std::array<double, maxBands> level {};
    };
    Channel channels[2];
    std::array<float, maxFrame> windowedTaps {}; // the frame before the transform, for the narrow bands

    // carriers, per band and channel
    struct Voice
    {
        NoiseSource noise[2];
        CarrierFilter carrierFilter[2];
        CarrierOscillator oscillator[2];
    };
    std::array<Voice, maxBands> voices;

    // band delay rings: per channel and band, ringLength floats
    std::vector<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;
    int32_t fill = 0;

    int32_t hopCounter = 0;

    std::array<double, maxBands> bandGainCurrent {};
    std::array<double, maxBands> bandGainTarget {};
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double smoothingCoef = 0.0;
    double outputWidth = 1.0;
    double outputGain = 1.0;
    std::array<float, maxBands> peak {};

    PinkSpectrumTable pinkTable;
    std::unique_ptr<juce::dsp::FFT> fft4096;
    std::unique_ptr<juce::dsp::FFT> fft8192;

    WindowPrototypes prototypes;
    std::array<double, WindowPrototypes::maxOrder + 1> prototypeCentroid {}; // by order

    float* kernel (int band, int j, int part) noexcept
    {
        return kernels.data() + ((size_t) ((band * kernelCount + j) * 2 + part)) * maxFrame;
    }
    float& ringAt (int channel, int band, int index) noexcept
    {
        return ring[((size_t) (channel * maxBands + band)) * (size_t) ringLength + (size_t) index];
    }
};

// Sizes everything that depends on the host rate (transforms, band-delay rings) and
// configures. May allocate: called from prepareToPlay only.
void prepareSpectralEngine (SpectralEngine& engine, double hostRate, const EngineSettings& r);

// Sets the analysis size and settings, designs the layout and resets with the fixed seed.
void configureSpectralEngine (SpectralEngine& engine, int order, const EngineSettings& r) noexcept;

void designSpectralLayout (SpectralEngine& engine) noexcept;

void reseedCarriers (SpectralEngine& engine, uint32_t seed) noexcept;

void resetSpectralEngine (SpectralEngine& engine, uint32_t seed) noexcept;

// The block's settings: re-design when the layout or the low-band budget changed,
// carrier widths, follower coefficients and band gain targets.
void updateSpectralForBlock (SpectralEngine& engine, const EngineSettings& r) noexcept;

// Advances both warped tap lines by one sample; every 32nd call analyses a frame.
void processSpectralSample (SpectralEngine& engine, double left, double right) noexcept;

// Group delay in samples of one warping all-pass section at a frequency.
double warpGroupDelay (double lambda, double hz, double rate) noexcept;

// The warped-frame delay of the lowest band edge in milliseconds, what the editor shows.
double spectralDelayMs (const SpectralEngine& engine) noexcept;
} // namespace sibilo
