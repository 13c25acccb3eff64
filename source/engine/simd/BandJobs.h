#pragma once

#include "engine/carriers/CarrierLanes.h"
#include "engine/carriers/CarrierType.h"
#include "engine/filterbank/AnalysisLanes.h"

#include <cstdint>

namespace sibilo
{
// The work the vector kernels (KernelSet.h) do for the engines, described in plain
// data only: the kernels are compiled once per instruction set and must share nothing
// else with the rest of the program. The band state they work on is the engines' own
// lanes (CarrierLanes.h, AnalysisLanes.h), read and written in place.

// Bands are checked and run in groups of the widest vector.
inline constexpr int laneGroup = 8;

// The band gains of a chunk: where they start, where they go, and whether they are
// already there (then every sample uses the target).
struct GainRamp
{
    const double* start = nullptr;
    const double* target = nullptr;
    double coef = 0.0;
    bool settled = false;
};

// One group of up to eight bands, both channels, for `samples` samples: the bands
// [firstBand, firstBand + bands) advance in the engine's lanes (the lanes beyond them
// are left as they are), and each band's contribution (carrier x level x gain) of
// channel ch is left at contributions[ch][8 i + band - firstBand]. The bands are in
// step: the same carrier type, crossfade and faded-out type in every one of them.
// Where the two channels of every band are alike (the same oscillator, post band-pass
// state and coefficients, as they are unless something set them apart), a periodic
// carrier is made once for both.
struct BandGroupJob
{
    int firstBand = 0;
    int bands = laneGroup;
    int samples = 0;
    CarrierLanes* carriers[2] = {};
    const double* norm = nullptr; // per band: scales the noise
    float* peaks = nullptr;       // per band: raised to the largest |contribution| of either channel
    GainRamp gains;
    CarrierType requestedType = CarrierType::pinkNoise;
    bool ramping = false;       // some band's carrier coefficients ramp
    bool channelsAlike = false; // see above
    double* contributions[2] = {};
    double* levelScratch[2] = {}; // per channel, room for 8 levels a sample
    double* waveScratch[2] = {};  // per channel, room for 8 waveform values a sample

    // Filter bank: analysis of the input (each channel's samples, cleaned and clamped).
    const double* input[2] = {};
    const AnalysisLanes* analysis = nullptr;
    DetectorLanes* detectors[2] = {};
    double powerCoef = 0.0;

    // Spectral: levels follow targets that change at frame boundaries.
    double* levels[2] = {};               // each channel's follower state
    const double* const* targets[2] = {}; // per channel and segment, 128 targets
    const int* segmentEnds = nullptr;     // sample index where each segment ends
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

// The weighted powers of a frame's bins [from, to) for both channels: each bin's real
// and imaginary parts (floats) taken to double, (re^2 + im^2) x weight[b].
struct BinPowerJob
{
    const float* real[2] = {};
    const float* imaginary[2] = {};
    const double* weight = nullptr;
    int from = 0;
    int to = 0;
    double* terms = nullptr; // out: bin b's term of channel ch at 2 b + ch, the two channels side by side
};

} // namespace sibilo
