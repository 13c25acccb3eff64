/*
 * Turns one record of raw parameter values into engine units in a single stateless pass, where two
 * helpers round or truncate floats, and fixed limits and fallbacks settle the values a conversion
 * cannot take.
 */
#include "engine/settings/EngineSettings.h"

#include "engine/settings/Guards.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
float roundSettingValue (float value) noexcept
{
    // With 0.5 as the offset, the float just below one half would sum to 1 and round up; with
    // 0.49999997 it stays below 1 and gives 0, while 2.5 still gives 3.
    return std::trunc (value + std::copysign (0.49999997f, value));
}

int32_t truncateToInt (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    return (int32_t) std::clamp (std::trunc (value), -2147483520.0f, 2147483520.0f);
}

EngineSettings convertSettings (const RawParameterValues& raw) noexcept
{
    EngineSettings s;
    s.bandCount = truncateToInt (raw.bands);
    s.startHz = std::isfinite (raw.start) ? roundSettingValue (raw.start) : 140.0f;
    s.endHz = std::isfinite (raw.end) ? roundSettingValue (raw.end) : 8000.0f;
    s.inputWidth = raw.inputWidth * 0.01f;
    s.outputWidth = raw.outputWidth * 0.01f;
    s.attackMs = raw.attack;
    s.releaseMs = std::isfinite (raw.release) ? roundSettingValue (raw.release) : 6.0f;
    s.outputGainDb = raw.gain;
    s.bandGainDb = raw.bandGain;
    s.bypass = raw.bypass >= 0.5f;
    s.spectralMode = raw.mode >= 0.5f;
    s.carrier = std::clamp (truncateToInt (raw.carrier), 0, carrierLastIndex);
    s.carrierBandwidth = std::clamp (finiteOr (raw.carrierBandwidth, 100.0f), 0.0f, 200.0f);
    // Choice index 2 gives order 9, a frame of 512 taps; index 8 is held at 5, so order 12.
    s.fftOrder = 7 + std::clamp (truncateToInt (raw.fftFrame), 0, 5);
    s.fftLowMs = std::clamp (finiteOr (raw.fftLowMs, 0.0f), 0.0f, 500.0f);
    s.requestedRateHz = std::clamp (finiteOr (raw.sampleRate, 384000.0f), 8000.0f, 384000.0f);
    s.bitDepth = std::clamp (finiteOr (raw.bitDepth, 32.0f), 4.0f, 32.0f);
    return s;
}
} // namespace sibilo
