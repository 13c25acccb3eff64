#pragma once

#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/design/BandLayout.h"
#include "engine/settings/EngineSettings.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// Everything the spectral analysis derives from its settings and rate: the warp, the
// window and tap count, the latency, which FFT bins feed which band (or the direct
// kernels of bands too narrow for four bins), the per-band delays that align every
// band to the latency, and the carrier designs of the bands.
struct SpectralLayout
{
    static constexpr int maxFrame = 4096;
    static constexpr int maxFft = 8192;
    static constexpr int kernelCount = 4; // direct transform points per narrow band

    SpectralLayout();

    int32_t order = 9;
    int32_t frameLength = 512;
    double warpCoefficient = 0.0; // lambda
    int32_t analysisTaps = 512;   // G
    int32_t fftSize = 4096;       // S
    std::array<float, maxFrame> window {};
    double windowEnergy = 1.0;   // W
    double windowMoment = 0.0;   // K; K / W is the window's energy centroid in taps
    int32_t analysisLatency = 0; // D, engine samples

    int32_t bandCount = 1;
    float startHz = 0.0f; // what the layout was designed from
    float endHz = 0.0f;
    float fftLowMs = 0.0f;
    std::array<double, maxBands + 1> edgeHz {};
    std::array<double, maxBands + 1> edgeAngle {}; // warped angle of each edge, radians per tap
    std::array<int32_t, maxFft / 2 + 1> binBand {};
    std::array<double, maxFft / 2 + 65> binWeight {};
    std::array<int32_t, maxBands> binCount {};
    std::array<bool, maxBands> narrow {};

    // The bins of each band lie side by side (their frequencies rise with the bin), from
    // firstBin; where rounding ever set one apart, binsSideBySide is false.
    std::array<int32_t, maxBands> firstBin {};
    bool binsSideBySide = true;

    // Bands too narrow for four bins are measured at four points of their own: point j
    // of narrow band narrowBands[i] turns by the angle whose cosine and sine are
    // pointCos/pointSin[4 i + j] from tap to tap (the kernel e^(j theta n), generated
    // by repeated complex multiplication from 1 as the analysis runs).
    int32_t narrowCount = 0;
    std::array<int32_t, maxBands> narrowBands {};
    std::array<double, maxBands * kernelCount> pointCos {};
    std::array<double, maxBands * kernelCount> pointSin {};
    std::array<CarrierBandDesign, maxBands> carriers;
    std::array<CarrierWidthDesign, maxBands> widths; // the carriers at the designed bandwidth
    std::array<double, maxBands> increments {};      // of each band's oscillators
    double carrierWidth = 100.0;
    std::array<double, maxBands> bandDelay {};   // engine samples
    std::array<double, maxBands> carrierNorm {}; // scales each band's noise carrier
};

// What a layout is designed from.
struct SpectralLayoutRequest
{
    int order = 9;           // 7..12; anything else falls back to 7
    EngineSettings settings; // as guardForSpectral leaves it
    double rate = 48000.0;
    const PinkSpectrumTable* pinkTable = nullptr; // the carriers' pink spectrum, for this rate
    double carrierWidth = 100.0;                  // the carrier bandwidth value to design for
};

// Designs a layout into `out` (whose memory it reuses: nothing is allocated).
void designSpectralLayout (const SpectralLayoutRequest& request, SpectralLayout& out) noexcept;

// Group delay in samples of one warping all-pass section at a frequency.
double warpGroupDelay (double lambda, double hz, double rate) noexcept;

// The warped-frame delay of the lowest band edge in milliseconds, what the editor shows.
double spectralDelayMs (const SpectralLayout& layout, double rate) noexcept;
} // namespace sibilo
