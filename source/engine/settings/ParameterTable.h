#pragma once

#include "engine/settings/EngineSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace sibilo
{
// Every setting a host can change, in host order: the one place that says what
// the parameters are. The processor builds its parameter tree from this table,
// reads the raw values it lists for the settings snapshot, and the tools and
// tests take names, ranges and defaults from here.

inline constexpr int parameterCount = 145;
inline constexpr int parameterVersionHint = 1;

// Parameter IDs. Band gains are "bandGain" followed by the band number 1..128.
namespace ParameterIds
{
inline constexpr const char* bands = "bands";
inline constexpr const char* start = "start";
inline constexpr const char* end = "end";
inline constexpr const char* inputWidth = "inputWidth";
inline constexpr const char* outputWidth = "outputWidth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* gain = "gain";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* mode = "mode";
inline constexpr const char* fftSize = "fftSize";
inline constexpr const char* fftFrame = "fftFrame";
inline constexpr const char* carrier = "carrier";
inline constexpr const char* fftLowMs = "fftLowMs";
inline constexpr const char* sampleRate = "sampleRate";
inline constexpr const char* bitDepth = "bitDepth";
inline constexpr const char* carrierBandwidth = "carrierBandwidth";
} // namespace ParameterIds

std::string bandGainParameterId (int bandNumber);

enum class ParameterKind
{
    integer,
    decimal,
    toggle,
    choice,
};

struct ParameterSpec
{
    std::string id;
    std::string name;
    ParameterKind kind = ParameterKind::decimal;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float step = 0.0f;         // decimals: the snapping interval; others: 1
    float skew = 1.0f;         // decimals: normalised = ((v - min) / (max - min))^skew
    float defaultValue = 0.0f; // plain value: a count, 0/1, an item index or a physical value
    std::vector<std::string> choices;

    // Where the value lands in the raw record that the settings snapshot converts:
    // a named field, or one of the band gains. The legacy fftSize lands nowhere.
    float RawParameterValues::*field = nullptr;
    int bandGainIndex = -1;

    float* rawSlot (RawParameterValues& values) const noexcept;
};

// The 145 parameters in host order. Built on first use (which allocates).
const std::vector<ParameterSpec>& parameterTable();

// Host index of a parameter ID, or -1.
int parameterIndex (std::string_view id);

// Every raw value at its parameter's default.
RawParameterValues defaultRawValues();
} // namespace sibilo
