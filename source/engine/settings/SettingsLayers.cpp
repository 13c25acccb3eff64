/*
 * Carries a settings record from raw parameter values to the form each engine takes in. Limits and
 * parameter defaults come from tableRanges, which caches them from the parameter table on first
 * use, while the two engine guards take their replacements from the neutral record. The layer
 * functions change nothing they are given: each returns a new record, so a caller can keep the
 * earlier one for comparison. Apart from the cached ranges they share no state.
 */
#include "engine/settings/SettingsLayers.h"

#include "engine/settings/Fallbacks.h"
#include "engine/settings/ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
float roundSettingValue (float value) noexcept
{
    // The offset carries the value's sign, so halves move away from zero on both sides: -2.5
    // becomes -3 and 2.5 becomes 3. The float just below 0.5 still gives 0, which an offset of
    // exactly 0.5 would turn into 1.
    return std::trunc (value + std::copysign (0.49999997f, value));
}

int32_t truncateToInt (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;

    // The limits are the outermost floats inside the int32_t range, since 2147483647 itself would
    // become 2^31 as a float and overflow the cast. NaN has to be gone by now because std::clamp
    // lets it through.
    return (int32_t) std::clamp (std::trunc (value), -2147483520.0f, 2147483520.0f);
}

namespace
{
// A parameter's range and default as the table gives them.
struct Range
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;

    // NaN passes through std::clamp unchanged and an infinity would become a limit, so callers
    // apply finiteOr first.
    float clamp (float v) const noexcept { return std::clamp (v, minimum, maximum); }
};

// What the layers take from the parameter table, looked up once: the table is the one
// place that says what the parameters are.
struct TableRanges
{
    Range start, end, outputWidth, attack, release, gain, bandGain, carrierBandwidth, fftLowMs, sampleRate, bitDepth;
    int frameChoices = 0;
    int bandCountMaximum = 0;
};

// The id must exist in the table, as the index is used without a test for -1. Dividing by
// unitsPerValue brings the range into the record's units: the output width's 0..200 with default
// 60 becomes 0..2 with default 0.6.
Range rangeOf (const char* id, float unitsPerValue = 1.0f)
{
    const auto& p = parameterTable()[(size_t) parameterIndex (id)];
    return { p.minimum / unitsPerValue, p.maximum / unitsPerValue, p.defaultValue / unitsPerValue };
}

// Built on first use, which reads (and may build) the parameter table: the snapshot in
// prepareToPlay is always first, so the audio thread never builds it.
const TableRanges& tableRanges()
{
    static const TableRanges ranges = [] {
        namespace id = ParameterIds;
        constexpr float percent = 100.0f; // widths are percentages, a fraction in the record
        TableRanges r;
        r.start = rangeOf (id::start);
        r.end = rangeOf (id::end);
        r.outputWidth = rangeOf (id::outputWidth, percent);
        r.attack = rangeOf (id::attack);
        r.release = rangeOf (id::release);
        r.gain = rangeOf (id::gain);
        // Band 1 stands for all 128 gains, which addBandGains builds with one and the same range.
        r.bandGain = rangeOf (bandGainParameterId (1).c_str());
        r.carrierBandwidth = rangeOf (id::carrierBandwidth);
        r.fftLowMs = rangeOf (id::fftLowMs);
        r.sampleRate = rangeOf (id::sampleRate);
        r.bitDepth = rangeOf (id::bitDepth);
        r.frameChoices = (int) parameterTable()[(size_t) parameterIndex (id::fftFrame)].choices.size();
        r.bandCountMaximum = (int) parameterTable()[(size_t) parameterIndex (id::bands)].maximum;
        return r;
    }();
    return ranges;
}

// The engines' replacements for values that are not finite.
constexpr EngineSettings neutral {};
} // namespace

EngineSettings convertSettings (const RawParameterValues& raw) noexcept
{
    constexpr int lowestFftOrder = 7; // the first analysis size, 128 taps
    const auto& table = tableRanges();

    EngineSettings s;
    s.bandCount = truncateToInt (raw.bands);
    s.startHz = std::isfinite (raw.start) ? roundSettingValue (raw.start) : table.start.defaultValue;
    s.endHz = std::isfinite (raw.end) ? roundSettingValue (raw.end) : table.end.defaultValue;
    s.inputWidth = raw.inputWidth * 0.01f;
    s.outputWidth = raw.outputWidth * 0.01f;
    s.attackMs = raw.attack;
    s.releaseMs = std::isfinite (raw.release) ? roundSettingValue (raw.release) : table.release.defaultValue;
    s.outputGainDb = raw.gain;
    s.bandGainDb = raw.bandGain;
    // A comparison with NaN is false, so a NaN here leaves bypass off, and on the next line it
    // selects the filter bank.
    s.bypass = raw.bypass >= 0.5f;
    s.spectralMode = raw.mode >= 0.5f;
    s.carrier = carrierTypeFromIndex (truncateToInt (raw.carrier));
    // Not the default: see the header.
    s.carrierBandwidth = table.carrierBandwidth.clamp (finiteOr (raw.carrierBandwidth, neutral.carrierBandwidth));
    // The bound follows the table's list of frame sizes: with six items the index stays in 0..5
    // and the order in 7..12. A value that is not finite truncates to 0 and gives the smallest
    // frame.
    s.fftOrder = lowestFftOrder + std::clamp (truncateToInt (raw.fftFrame), 0, table.frameChoices - 1);
    s.fftLowMs = table.fftLowMs.clamp (finiteOr (raw.fftLowMs, table.fftLowMs.defaultValue));
    s.requestedRateHz = table.sampleRate.clamp (finiteOr (raw.sampleRate, table.sampleRate.defaultValue));
    s.bitDepth = table.bitDepth.clamp (finiteOr (raw.bitDepth, table.bitDepth.defaultValue));
    return s;
}

EngineSettings settingsForEngines (const EngineSettings& s) noexcept
{
    EngineSettings copy = s;
    if (isPeriodic (copy.carrier))
        copy.outputWidth = 1.0f; // a periodic carrier's two channels are identical anyway
    return copy;
}

// Starts from a copy, so fields not assigned below arrive as they were. Each limit acts on its own
// field: a NaN startHz becomes 100 and one of 5 becomes 20, but start and end are not put in order
// here.
EngineSettings clampForFilterBank (const EngineSettings& r) noexcept
{
    const auto& table = tableRanges();
    EngineSettings s = r;
    s.bandCount = std::clamp (r.bandCount, 1, table.bandCountMaximum);
    // Going back through the index gives the carrier the same mapping that convertSettings uses.
    s.carrier = carrierTypeFromIndex ((int32_t) r.carrier);
    s.startHz = table.start.clamp (finiteOr (r.startHz, neutral.startHz));
    s.endHz = table.end.clamp (finiteOr (r.endHz, neutral.endHz));
    s.outputWidth = table.outputWidth.clamp (finiteOr (r.outputWidth, neutral.outputWidth));
    s.attackMs = table.attack.clamp (finiteOr (r.attackMs, neutral.attackMs));
    s.releaseMs = table.release.clamp (finiteOr (r.releaseMs, neutral.releaseMs));
    s.outputGainDb = table.gain.clamp (finiteOr (r.outputGainDb, neutral.outputGainDb));
    // An infinite gain becomes the neutral 0 dB instead of a limit, while a finite -80 dB is
    // raised to -60.
    for (auto& g : s.bandGainDb)
        g = table.bandGain.clamp (finiteOr (g, neutral.bandGainDb[0]));
    return s;
}

// Uses no table ranges, so a finite startHz of 25000 stays 25000 while a NaN becomes 100. Adding a
// clamp here would alter the record that the engine compares with the next one.
EngineSettings guardForSpectral (const EngineSettings& r) noexcept
{
    EngineSettings s = r;
    s.startHz = finiteOr (r.startHz, neutral.startHz);
    s.endHz = finiteOr (r.endHz, neutral.endHz);
    s.outputWidth = finiteOr (r.outputWidth, neutral.outputWidth);
    s.attackMs = finiteOr (r.attackMs, neutral.attackMs);
    s.releaseMs = finiteOr (r.releaseMs, neutral.releaseMs);
    s.outputGainDb = finiteOr (r.outputGainDb, neutral.outputGainDb);
    for (auto& g : s.bandGainDb)
        g = finiteOr (g, neutral.bandGainDb[0]);
    return s;
}
} // namespace sibilo
