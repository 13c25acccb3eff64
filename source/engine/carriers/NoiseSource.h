#pragma once

#include <cstdint>

namespace sibilo
{
// Each band and channel has its own noise generator: a 32-bit xorshift generator
// (Marsaglia) followed by the pink filter (PinkResponse.h). Its state lives in the
// carrier lanes (CarrierLanes.h); the step is nextPink (CarrierStep.h).

// The seed of "Fixed-seed pink", and the step by which the other seeds are drawn
// from a counter (the golden ratio in 32 bits, which spreads successive seeds).
inline constexpr uint32_t fixedNoiseSeed = 0x8C35A17Du;
inline constexpr uint32_t seedIncrement = 0x9E3779B9u;

// Spreads a seed over 32 bits (a murmur-style finaliser); never returns 0, so no
// generator can stall.
inline uint32_t mixSeed (uint32_t s) noexcept
{
    uint32_t h = (s ^ (s >> 16)) * 0x85EBCA6Bu;
    h ^= h >> 13;
    return h == 0 ? 1u : h;
}

// The generator states of band `bandIndex` (left, right) for one seed: every band and
// channel gets its own stream.
inline uint32_t noiseSeed (uint32_t seed, int bandIndex, int channel) noexcept
{
    const auto i = (uint32_t) bandIndex;
    return mixSeed (seed + (2u * i + 1u + (uint32_t) channel) * seedIncrement);
}
} // namespace sibilo
