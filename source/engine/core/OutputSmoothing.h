#pragma once

#include "engine/core/Smoothing.h"
#include "engine/design/BandLayout.h"
#include "engine/settings/EngineSettings.h"

#include <array>

namespace sibilo
{
// The output side that both engines keep alike: the band gains gliding towards their
// targets, the band levels' attack and release coefficients, the 20 ms smoother and
// the smoothed output width and gain (the core advances them sample by sample).
struct OutputSmoothing
{
    std::array<double, maxBands> bandGainCurrent {};
    std::array<double, maxBands> bandGainTarget {};
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double smoothingCoef = 0.0;
    double outputWidth = 1.0;
    double outputGain = 1.0;
};

// The band gain targets of a record (-60 dB and below is silence).
inline void setBandGainTargets (OutputSmoothing& o, const EngineSettings& s) noexcept
{
    for (size_t i = 0; i < maxBands; ++i)
        o.bandGainTarget[i] = bandGainFromDb (s.bandGainDb[i]);
}

// What an engine reset does to the output side: every smoothed value at its target.
inline void settleOutput (OutputSmoothing& o, const EngineSettings& s) noexcept
{
    o.bandGainCurrent = o.bandGainTarget;
    o.outputWidth = s.outputWidth;
    o.outputGain = decibelsToGain (s.outputGainDb);
}
} // namespace sibilo
