#pragma once

#include "engine/design/PinkResponse.h"

#include <cstdint>

namespace sibilo
{
// The seed of "Fixed-seed pink", and the step by which the other seeds are drawn
// from a counter (the golden ratio in 32 bits, which spreads successive seeds).
inline constexpr uint32_t fixedNoiseSeed = 0x8C35A17Du;
inline constexpr uint32_t seedIncrement = 0x9E3779B9u;

// A 32-bit xorshift generator (Marsaglia) followed by the pink filter.
struct NoiseSource
{
    uint32_t state = 1; // never 0
    double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0, p5 = 0.0;
    double p6 = 0.0; // the filter's one-sample-delayed term
};

// Spreads a seed over 32 bits (a murmur-style finaliser); never returns 0, so no
// generator can stall.
inline uint32_t mixSeed (uint32_t s) noexcept
{
    uint32_t h = (s ^ (s >> 16)) * 0x85EBCA6Bu;
    h ^= h >> 13;
    return h == 0 ? 1u : h;
}

// Seeds the two generators of band `bandIndex` from one seed; every band and
// channel gets its own stream.
inline void seedNoisePair (NoiseSource& left, NoiseSource& right, uint32_t seed, int bandIndex) noexcept
{
    const auto i = (uint32_t) bandIndex;
    left = {};
    right = {};
    left.state = mixSeed (seed + (2u * i + 1u) * seedIncrement);
    right.state = mixSeed (seed + (2u * i + 2u) * seedIncrement);
}

inline double nextPink (NoiseSource& n) noexcept
{
    n.state ^= n.state << 13;
    n.state ^= n.state >> 17;
    n.state ^= n.state << 5;

    constexpr double twoToMinus23 = 1.0 / 8388608.0;
    const double w = (double) (n.state >> 8) * twoToMinus23 - 1.0;

    n.p0 = pinkPoles[0].pole * n.p0 + pinkPoles[0].numerator * w;
    n.p1 = pinkPoles[1].pole * n.p1 + pinkPoles[1].numerator * w;
    n.p2 = pinkPoles[2].pole * n.p2 + pinkPoles[2].numerator * w;
    n.p3 = pinkPoles[3].pole * n.p3 + pinkPoles[3].numerator * w;
    n.p4 = pinkPoles[4].pole * n.p4 + pinkPoles[4].numerator * w;
    n.p5 = pinkPoles[5].pole * n.p5 + pinkPoles[5].numerator * w;

    const double pink = (n.p0 + n.p1 + n.p2 + n.p3 + n.p4 + n.p5 + n.p6 + pinkDirect * w) * pinkScale;
    n.p6 = pinkDelayed * w;
    return pink;
}
} // namespace sibilo
