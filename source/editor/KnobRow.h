/*
 * Fixes the order of the knob row in one place: the array maps each position to its parameter ID,
 * and the constants name the same positions for indexing the editor's knobs, so a reordering must
 * change both together.
 */
#pragma once

#include "engine/settings/ParameterTable.h"

#include <array>

namespace sibilo::KnobRow
{
// The rotary row from left to right, by parameter.
inline constexpr std::array<const char*, 8> parameterIds { ParameterIds::start,      ParameterIds::end,
                                                           ParameterIds::attack,     ParameterIds::release,
                                                           ParameterIds::inputWidth, ParameterIds::carrierBandwidth,
                                                           ParameterIds::sampleRate, ParameterIds::bitDepth };

inline constexpr int start = 0;
inline constexpr int end = 1;
inline constexpr int attack = 2;
inline constexpr int release = 3;
inline constexpr int inputWidth = 4;
inline constexpr int bandwidth = 5;
// The editor's destructor uses this index to detach the callbacks of that knob.
inline constexpr int sampleRate = 6;
inline constexpr int bitDepth = 7;
} // namespace sibilo::KnobRow
