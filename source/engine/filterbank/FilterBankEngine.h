#pragma once

#include "engine/carriers/CarrierBank.h"
#include "engine/design/BandLayout.h"
#include "engine/filterbank/BandLevelDetector.h"
#include "engine/filterbank/BankDesign.h"
#include "engine/settings/EngineSettings.h"

#include <array>
#include <cstdint>

namespace sibilo
{
// The analysis half of one band of the filter bank, per channel (0 left, 1 right),
// and the band's normalisations; its carrier half is the bank's carriers[i].
struct BandVoice
{
    BandPassPair analysis[2];
    BandLevelDetector detector[2];
    double centreHz = 1000.0; // the analysis pair's reported centre
    double pinkNorm = 1.0;    // 1 / sqrt(pink energy through the analysis pair)
    double overlapNorm = 1.0; // keeps overlapping carrier bands from adding up above unity
    float peak = 0.0f;        // largest |band contribution| in the current chunk
};

struct FilterBank
{
    std::array<BandVoice, maxBands> voices;
    CarrierVoices carriers;
    int32_t count = 1;
    double loHz = 0.0;
    double hiHz = 0.0;
    double powerCoef = 0.0; // 0.25 ms fast power smoother
};

// The "Filter bank (IIR)" engine: an active and a standby bank, so that a layout
// change can be crossfaded instead of clicking.
struct FilterBankEngine
{
    PinkSpectrumTable pinkTable;
    EngineSettings settings; // as clampForFilterBank leaves it
    FilterBank banks[2];
    std::array<double, maxBands> bandGainCurrent {};
    std::array<double, maxBands> bandGainTarget {};
    double rate = 48000.0;
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double smoothingCoef = 0.0;
    double outputWidth = 1.0;
    double outputGain = 1.0;
    int32_t activeBank = 0;
    int32_t crossfadeLength = 480;
    int32_t crossfadePosition = 0;
    bool crossfadeActive = false;
    BankDesign design; // room for a layout design made on this thread

    // Layouts and carrier widths come as designs finished elsewhere: the per-block
    // update and the core leave them alone.
    bool layoutsFromDesigner = false;
};

// Designs a layout for the engine's pink table and carrier width and puts it into `bank`.
void designFilterBank (FilterBank& bank, int count, FilterBankEngine& engine, double loHz, double hiHz,
                       double rate) noexcept;

// Full preparation for a rate; ends with a reset to the fixed seed, which the caller
// follows with its own reseed.
void prepareFilterBankEngine (FilterBankEngine& engine, const EngineSettings& settings, double rate) noexcept;

// The same with a layout designed elsewhere for `settings` at this rate.
void prepareFilterBankEngineWith (FilterBankEngine& engine, const EngineSettings& settings, double rate,
                                  const PinkSpectrumTable& pinkTable, const BankDesign& design) noexcept;

// Whether a bank has this layout (centres within 0.01 Hz).
bool sameBankLayout (const FilterBank& bank, int count, double loHz, double hiHz) noexcept;

// Starts the ramps of a design's carrier widths in a bank of the same layout.
void startBankWidths (FilterBank& bank, const BankDesign& design) noexcept;

// Re-designs the standby bank when the band count or range changed, arming a
// crossfade. One re-design at a time: a change waits for the running crossfade.
void updateBankLayout (FilterBankEngine& engine) noexcept;

void resetFilterBankEngine (FilterBankEngine& engine, uint32_t seed) noexcept;

// The block's settings reach the engine: clamps, gain targets, follower
// coefficients, carrier widths and the layout check.
void updateFilterBankForBlock (FilterBankEngine& engine, const EngineSettings& settings) noexcept;
} // namespace sibilo
