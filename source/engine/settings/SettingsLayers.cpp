#include "engine/settings/SettingsLayers.h"

#include "engine/settings/Fallbacks.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
float roundSettingValue (float value) noexcept
{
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
    constexpr int lowestFftOrder = 7;
    constexpr int frameChoices = 6;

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
    s.carrier = carrierTypeFromIndex (truncateToInt (raw.carrier));
    s.carrierBandwidth = std::clamp (finiteOr (raw.carrierBandwidth, 100.0f), 0.0f, 200.0f);
    s.fftOrder = lowestFftOrder + std::clamp (truncateToInt (raw.fftFrame), 0, frameChoices - 1);
    s.fftLowMs = std::clamp (finiteOr (raw.fftLowMs, 0.0f), 0.0f, 500.0f);
    s.requestedRateHz = std::clamp (finiteOr (raw.sampleRate, 384000.0f), 8000.0f, 384000.0f);
    s.bitDepth = std::clamp (finiteOr (raw.bitDepth, 32.0f), 4.0f, 32.0f);
    return s;
}

EngineSettings settingsForEngines (const EngineSettings& s) noexcept
{
    EngineSettings copy = s;
    if (isPeriodic (copy.carrier))
        copy.outputWidth = 1.0f; // a periodic carrier's two channels are identical anyway
    return copy;
}

EngineSettings clampForFilterBank (const EngineSettings& r) noexcept
{
    EngineSettings s = r;
    s.bandCount = std::clamp (r.bandCount, 1, maxBands);
    s.carrier = carrierTypeFromIndex ((int32_t) r.carrier);
    s.startHz = std::clamp (finiteOr (r.startHz, 100.0f), 20.0f, 20000.0f);
    s.endHz = std::clamp (finiteOr (r.endHz, 10000.0f), 20.0f, 20000.0f);
    s.outputWidth = std::clamp (finiteOr (r.outputWidth, 1.0f), 0.0f, 2.0f);
    s.attackMs = std::clamp (finiteOr (r.attackMs, 0.5f), 0.5f, 100.0f);
    s.releaseMs = std::clamp (finiteOr (r.releaseMs, 5.0f), 5.0f, 500.0f);
    s.outputGainDb = std::clamp (finiteOr (r.outputGainDb, -3.0f), -36.0f, 12.0f);
    for (auto& g : s.bandGainDb)
        g = std::clamp (finiteOr (g, 0.0f), -60.0f, 12.0f);
    return s;
}

EngineSettings guardForSpectral (const EngineSettings& r) noexcept
{
    EngineSettings s = r;
    s.startHz = finiteOr (r.startHz, 100.0f);
    s.endHz = finiteOr (r.endHz, 10000.0f);
    s.outputWidth = finiteOr (r.outputWidth, 1.0f);
    s.attackMs = finiteOr (r.attackMs, 0.5f);
    s.releaseMs = finiteOr (r.releaseMs, 5.0f);
    s.outputGainDb = finiteOr (r.outputGainDb, -3.0f);
    for (auto& g : s.bandGainDb)
        g = finiteOr (g, 0.0f);
    return s;
}
} // namespace sibilo
