#pragma once

#include <algorithm>
#include <cstdint>

namespace sibilo
{
// The carrier waveforms, in the order of the carrier parameter's choices.
enum class CarrierType : int32_t
{
    pinkNoise = 0,
    fixedSeedPink = 1, // pink noise that restarts identically with the transport
    sine = 2,
    triangle = 3,
    square = 4,
    sawtooth = 5,
    halfSine = 6, // half-wave-rectified sine without its mean
};

inline constexpr int carrierTypeCount = 7;

// A choice index (any integer) as a carrier type, clamped to the list.
inline constexpr CarrierType carrierTypeFromIndex (int32_t index) noexcept
{
    return (CarrierType) std::clamp (index, 0, carrierTypeCount - 1);
}

// Sine, triangle, square, sawtooth and half sine: tones at the band centre.
inline constexpr bool isPeriodic (CarrierType t) noexcept
{
    return t >= CarrierType::sine;
}

// The periodic types with harmonics pass the carrier band-pass; a sine has none to remove.
inline constexpr bool passesCarrierBandPass (CarrierType t) noexcept
{
    return t >= CarrierType::triangle;
}
} // namespace sibilo
