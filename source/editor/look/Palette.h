#pragma once

#include <cstdint>

namespace sibilo
{
// The seven interface colours (ARGB) every part of the window shares.
inline constexpr uint32_t paletteBase = 0xFF363E43;   // window background
inline constexpr uint32_t paletteMuted = 0xFF849097;  // secondary text, light rules
inline constexpr uint32_t paletteLine = 0xFF171C20;   // dark rules, outlines
inline constexpr uint32_t paletteText = 0xFFC1C9C9;   // main text
inline constexpr uint32_t paletteWell = 0xFF10181A;   // text boxes, popups, pressed faces
inline constexpr uint32_t paletteAccent = 0xFFB4D779; // values, active states
inline constexpr uint32_t palettePanel = 0xFF202B32;  // panels
} // namespace sibilo
