#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/carriers/CarrierWaves.h"
#include "engine/design/BandLayout.h"

#include <cstdint>

namespace sibilo
{
// Working copies of band state laid out field by field across bands, so that one
// vector instruction serves several bands. The engines keep their state per band;
// for each chunk they copy the bands in use into these lanes, run the kernels and
// copy the results back. Plain data only: the kernels are compiled once per
// instruction set and must share nothing else with the rest of the program.

// Bands are copied, checked and run in groups of the widest vector.
inline constexpr int laneGroup = 8;

// The carrier half of up to 128 bands of one channel.
struct alignas (64) CarrierLanes
{
    uint32_t noiseState[maxBands];
    double pink[7][maxBands];    // the pink filter's memories p0..p6
    double current[6][maxBands]; // b0, a1, a2 of section 0, then of section 1
    double target[6][maxBands];
    double gain[maxBands];
    double gainTarget[maxBands];
    double openMix[maxBands];
    double openMixTarget[maxBands];
    double rampLeft[maxBands];
    double noisePath[4][maxBands]; // s1, s2 of section 0, then of section 1
    double postNow[4][maxBands];
    double postPrev[4][maxBands];
    double phase[maxBands];
    double increment[maxBands];
    double fade[maxBands];
    float peak[maxBands];
};

// The filter bank's analysis of one channel: the band-pass states and the detector.
struct alignas (64) DetectorLanes
{
    double analysisState[4][maxBands];
    double power[maxBands];
    double level[maxBands];
    double slowPower[maxBands];
    double apIn[maxBands];
    double apOut[maxBands];
};

// The filter bank's analysis designs, the same for both channels.
struct alignas (64) AnalysisLanes
{
    double coefficients[6][maxBands];
    double apCoef[maxBands];
    double slowCoef[maxBands];
    double boost[maxBands];
};

// The band gains of a chunk: where they start, where they go, and whether they are
// already there (then every sample uses the target).
struct GainRamp
{
    const double* start = nullptr;
    const double* target = nullptr;
    double coef = 0.0;
    bool settled = false;
};

// The oscillator types of a group of bands, the same in every band of the group.
struct GroupCarrierType
{
    CarrierType type = CarrierType::pinkNoise;
    CarrierType previousType = CarrierType::pinkNoise;
};

// One group of eight bands of one channel for `samples` samples. The kernel leaves
// each band's contribution (carrier x level x gain) at contributions[8 i + lane].
struct BandGroupJob
{
    int firstBand = 0;
    int samples = 0;
    const double* input = nullptr; // the channel's samples, already cleaned and clamped
    CarrierLanes* carriers = nullptr;
    const double* norm = nullptr; // per band: scales the noise
    GainRamp gains;
    CarrierType requestedType = CarrierType::pinkNoise;
    GroupCarrierType* groupType = nullptr; // in and out
    bool ramping = false;                  // some band's carrier coefficients ramp
    double* contributions = nullptr;
    double* levelScratch = nullptr; // room for 8 levels a sample

    // Filter bank: analysis of the input.
    const AnalysisLanes* analysis = nullptr;
    DetectorLanes* detectors = nullptr;
    double powerCoef = 0.0;

    // Spectral: levels follow targets that change at frame boundaries.
    double* levels = nullptr;               // the channel's follower state
    const double* const* targets = nullptr; // per segment, 128 targets
    const int* segmentEnds = nullptr;       // sample index where each segment ends
    int segments = 0;

    double attackCoef = 0.0;
    double releaseCoef = 0.0;
};

// A batch of samples through both channels' warping all-pass chains. Section k
// (k = 0 .. sections - 1) holds state[k]; the input passes every section in turn.
// Samples are run as a wavefront, several samples in flight at different sections,
// with each section's arithmetic exactly the chain's own.
struct TapLineJob
{
    static constexpr int maxSamples = 32;

    double* state[2] = {};
    int sections = 0;
    double lambda = 0.0;
    const double* input[2] = {};
    int samples = 0;        // 1 .. the kernels' tapLineSamples
    int captureSample = -1; // the sample whose outputs of every section become the taps, or -1
    float* taps[2] = {};    // taps[0] = that sample, taps[k + 1] = the output of section k
};

// The direct transform points of the narrow bands for one frame of both channels:
// point i turns by (pointCos[i], pointSin[i]) from tap to tap, starting at 1, its
// value at each tap rounded to float as a stored kernel would be. For each point and
// channel the kernel leaves the sums over the taps of tap x cos and of -(tap x sin)
// (real and imaginary part), accumulated tap by tap.
struct NarrowBandJob
{
    const float* taps[2] = {}; // the windowed frame of each channel
    int tapCount = 0;
    const double* pointCos = nullptr;
    const double* pointSin = nullptr;
    int points = 0;            // padded with rotations of (1, 0) to a multiple of 8
    double* real[2] = {};      // out, per point
    double* imaginary[2] = {}; // out, per point
};

} // namespace sibilo
