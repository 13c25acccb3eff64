#pragma once

#include "engine/design/BandLayout.h"

namespace sibilo
{
// The filter bank's analysis of every band, laid out field by field across bands: the
// engine's own storage, which the per-sample code reads at one band's index and the
// vector kernels several bands at a time (so it is plain data, which they may share).

// What the layout design fixed, the same for both channels: the analysis pair (b0, a1,
// a2 of section 0, then of section 1) and the detector's all-pass, slow smoother and
// boost coefficients.
struct alignas (64) AnalysisLanes
{
    double coefficients[6][maxBands];
    double apCoef[maxBands];
    double slowCoef[maxBands];
    double boost[maxBands];
};

// One channel's analysis state: the pair's section states (s1, s2 of section 0, then
// of section 1) and the detector's.
struct alignas (64) DetectorLanes
{
    double analysisState[4][maxBands];
    double power[maxBands];
    double level[maxBands];
    double slowPower[maxBands];
    double apIn[maxBands];
    double apOut[maxBands];
};
} // namespace sibilo
