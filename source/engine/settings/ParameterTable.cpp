/*
 * Builds the ordered list of parameters once and answers lookups from it. buildTable assembles the
 * entries with the help of decimal, choice and addBandGains, and parameterTable keeps the result
 * for the rest of the program. An entry's position is its host index, so the order of the
 * push_back calls matters as much as their contents. rawSlot ties an entry to its place in
 * RawParameterValues, and defaultRawValues walks the table through it to fill a record.
 */
#include "engine/settings/ParameterTable.h"

namespace sibilo
{
namespace
{
// Skews that place the named centre value at normalised 0.5, as
// juce::NormalisableRange::setSkewForCentre yields them.
constexpr float skewCentre1000Hz = 0.22990455f;
constexpr float skewCentre10Ms = 0.2950987f;
constexpr float skewCentre80Ms = 0.36731407f;
constexpr float skewCentre50Ms = 0.30102998f;
constexpr float skewCentre48kHz = 0.30934268f;

using Raw = RawParameterValues;

ParameterSpec decimal (const char* id, const char* name, float minimum, float maximum, float step, float skew,
                       float defaultValue, float Raw::*field)
{
    ParameterSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParameterKind::decimal;
    p.minimum = minimum;
    p.maximum = maximum;
    p.step = step;
    p.skew = skew;
    p.defaultValue = defaultValue;
    p.field = field;
    return p;
}

ParameterSpec choice (const char* id, const char* name, std::vector<std::string> items, int defaultIndex,
                      float Raw::*field)
{
    ParameterSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParameterKind::choice;
    p.minimum = 0.0f;
    // Items are numbered from 0, so six items give a maximum of 5. The size has to be read before
    // the list is moved from below.
    p.maximum = (float) items.size() - 1.0f;
    p.step = 1.0f;
    p.defaultValue = (float) defaultIndex;
    p.choices = std::move (items);
    p.field = field;
    return p;
}

void addBandGains (std::vector<ParameterSpec>& table, int first, int last)
{
    for (int n = first; n <= last; ++n)
    {
        // The empty texts are filled in next. With no field set, the value finds its place by
        // bandGainIndex: band 65 goes to bandGain[64].
        auto p = decimal ("", "", -60.0f, 12.0f, 0.1f, 1.0f, 0.0f, nullptr);
        p.id = bandGainParameterId (n);
        p.name = "Band " + std::to_string (n) + " level";
        p.bandGainIndex = n - 1;
        table.push_back (std::move (p));
    }
}

std::vector<ParameterSpec> buildTable()
{
    namespace id = ParameterIds;
    std::vector<ParameterSpec> t;
    // 9 entries, 64 gains, 8 entries and 64 gains make the 145, so the vector does not reallocate
    // while it is filled.
    t.reserve (parameterCount);

    ParameterSpec bands;
    bands.id = id::bands;
    bands.name = "Bands";
    bands.kind = ParameterKind::integer;
    bands.minimum = 1.0f;
    bands.maximum = (float) maxBands;
    bands.step = 1.0f;
    bands.defaultValue = 22.0f;
    bands.field = &Raw::bands;
    t.push_back (bands);

    t.push_back (decimal (id::start, "Minimum channel frequency", 20, 20000, 1, skewCentre1000Hz, 140, &Raw::start));
    t.push_back (decimal (id::end, "Maximum channel frequency", 20, 20000, 1, skewCentre1000Hz, 8000, &Raw::end));
    t.push_back (decimal (id::inputWidth, "Input width", 0, 200, 1, 1, 100, &Raw::inputWidth));
    t.push_back (decimal (id::outputWidth, "Noise width", 0, 200, 1, 1, 60, &Raw::outputWidth));
    t.push_back (decimal (id::attack, "Attack", 0.5f, 100, 0.1f, skewCentre10Ms, 0.5f, &Raw::attack));
    t.push_back (decimal (id::release, "Release", 5, 500, 1, skewCentre80Ms, 6, &Raw::release));
    t.push_back (decimal (id::gain, "Output gain", -36, 12, 0.1f, 1, -3, &Raw::gain));

    ParameterSpec bypass;
    bypass.id = id::bypass;
    bypass.name = "Bypass";
    bypass.kind = ParameterKind::toggle;
    bypass.minimum = 0.0f;
    bypass.maximum = 1.0f;
    bypass.step = 1.0f;
    bypass.defaultValue = 0.0f;
    bypass.field = &Raw::bypass;
    t.push_back (bypass);

    // The band gains are split around the later parameters: bands 65..128 were
    // added after them, and hosts keep parameters by index.
    addBandGains (t, 1, 64);

    t.push_back (choice (id::mode, "Processing mode", { "Filter bank (IIR)", "Spectral (FFT)" }, 0, &Raw::mode));
    t.push_back (
        choice (id::fftSize, "Legacy FFT size (ignored)", { "2048", "4096", "8192", "16384", "32768" }, 3, nullptr));
    // convertSettings adds the item index to order 7, so item k must stand for 2^(7 + k) taps:
    // item 2 is 512.
    t.push_back (choice (id::fftFrame, "FFT resolution",
                         { "128 Fast", "256 Balanced", "512 Fine", "1024", "2048", "4096" }, 2, &Raw::fftFrame));
    t.push_back (
        choice (id::carrier, "Carrier waveform",
                { "Pink noise", "Fixed-seed pink", "Sine", "Triangle", "Square", "Sawtooth", "Half sine (DC-free)" }, 0,
                &Raw::carrier));
    t.push_back (decimal (id::fftLowMs, "FFT low-frequency delay", 0, 500, 0.1f, skewCentre50Ms, 0, &Raw::fftLowMs));
    t.push_back (
        decimal (id::sampleRate, "Internal sample rate", 8000, 384000, 1, skewCentre48kHz, 384000, &Raw::sampleRate));
    t.push_back (decimal (id::bitDepth, "Output bit depth", 4, 32, 0.1f, 1, 32, &Raw::bitDepth));
    t.push_back (decimal (id::carrierBandwidth, "Carrier bandwidth", 0, 200, 0.1f, 1, 86.2f, &Raw::carrierBandwidth));

    // Band 65 lands at host index 81 and band 128 at 144. A new parameter belongs after this call,
    // because an earlier place would shift the indices behind it.
    addBandGains (t, 65, 128);
    return t;
}
} // namespace

std::string bandGainParameterId (int bandNumber)
{
    return "bandGain" + std::to_string (bandNumber);
}

// The band index takes precedence over the field, and an entry with neither gives null, which
// callers must check. The pointer reaches into the given record and is valid only as long as that
// record lives.
float* ParameterSpec::rawSlot (RawParameterValues& values) const noexcept
{
    if (bandGainIndex >= 0)
        return &values.bandGain[(size_t) bandGainIndex];
    if (field != nullptr)
        return &(values.*field);
    return nullptr;
}

const std::vector<ParameterSpec>& parameterTable()
{
    static const std::vector<ParameterSpec> table = buildTable();
    return table;
}

int parameterIndex (std::string_view id)
{
    // IDs are compared exactly, case included, one entry after another. Test for -1 before using
    // the result as an index.
    const auto& table = parameterTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id)
            return (int) i;
    return -1;
}

RawParameterValues defaultRawValues()
{
    RawParameterValues values;
    for (const auto& p : parameterTable())
        if (auto* slot = p.rawSlot (values))
            *slot = p.defaultValue;
    return values;
}
} // namespace sibilo
