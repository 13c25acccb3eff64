/*
 * Advances the meters by one timer tick: outside spectral mode levels fall by a fixed factor
 * unless a louder one arrives, and held peaks wait before falling.
 */
#include "editor/meters/MeterBallistics.h"

#include <algorithm>

namespace sibilo
{
void advanceBandMeter (BandMeterState& state, float published, bool spectralMode) noexcept
{
    using namespace MeterBallistics;

    const auto level = spectralMode ? published : std::max (state.shown * levelFallPerTick, published);
    state.shown = level;

    if (level >= state.hold)
    {
        state.hold = level;
        state.holdTicks = holdTicks;
    }
    else if (state.holdTicks < 1)
    {
        state.hold *= holdFallPerTick;
    }
    else
    {
        --state.holdTicks;
    }

    // Runs last, so it also clears a peak the branch above has just set.
    if (spectralMode && level <= silentLevel)
    {
        state.hold = 0.0f;
        state.holdTicks = 0;
    }
}

float advanceOutputPeak (float shown, float taken) noexcept
{
    return std::max (shown * MeterBallistics::levelFallPerTick, taken);
}
} // namespace sibilo
