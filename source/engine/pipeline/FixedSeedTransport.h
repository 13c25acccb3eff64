#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/carriers/NoiseSource.h"

#include <cstdint>

namespace sibilo
{
// Where the host's transport is, as the play head reports it for one block.
struct TransportState
{
    bool hasTime = false;
    int64_t timeInSamples = 0;
    bool isPlaying = false;
};

// "Fixed-seed pink" restarts its noise whenever playback starts, jumps or the carrier
// was just switched to it, so a passage always gets the same noise. This follows the
// transport from block to block and says when.
class FixedSeedTransport
{
public:
    // Forgets the transport: the next playing block counts as a start.
    void restart (CarrierType carrier) noexcept
    {
        wasPlaying = false;
        hadTimeInfo = false;
        lastCarrier = carrier;
    }

    // Called once per block; true when the noise must restart at this block. A jump
    // is seen only with a time in samples in two consecutive playing blocks.
    bool noiseMustRestart (CarrierType carrier, const TransportState& transport, int numSamples) noexcept
    {
        const int64_t time = transport.hasTime ? transport.timeInSamples : 0;
        const bool started = transport.isPlaying && ! wasPlaying;
        const bool jumped =
            transport.isPlaying && wasPlaying && transport.hasTime && hadTimeInfo && time != expectedPosition;
        const bool restart =
            carrier == CarrierType::fixedSeedPink && (started || jumped || lastCarrier != CarrierType::fixedSeedPink);

        wasPlaying = transport.isPlaying;
        hadTimeInfo = transport.isPlaying && transport.hasTime;
        expectedPosition = time + numSamples;
        lastCarrier = carrier;
        return restart;
    }

private:
    bool wasPlaying = false;
    bool hadTimeInfo = false;
    int64_t expectedPosition = 0;
    CarrierType lastCarrier = CarrierType::pinkNoise;
};

// The source of carrier seeds: the fixed seed for "Fixed-seed pink", otherwise the
// next value of a counter that advances by the golden-ratio step.
class SeedSource
{
public:
    explicit SeedSource (uint32_t initialCounter) noexcept
        : counter (initialCounter)
    {
    }

    uint32_t next (CarrierType carrier) noexcept
    {
        if (carrier == CarrierType::fixedSeedPink)
            return fixedNoiseSeed;
        counter += seedIncrement;
        return counter;
    }

    uint32_t currentCounter() const noexcept { return counter; }

private:
    uint32_t counter;
};
} // namespace sibilo
