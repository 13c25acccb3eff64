#pragma once

#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/CarrierStep.h"
#include "engine/core/OutputSmoothing.h"
#include "engine/design/BandLayout.h"
#include "engine/filterbank/AnalysisLanes.h"
#include "engine/filterbank/BandLevelDetector.h"
#include "engine/filterbank/BankDesign.h"
#include "engine/settings/EngineSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sibilo
{
// One bank of bands: the analysis of every band and channel, the carriers, and per
// band the normalisation of its noise and its peak.
struct FilterBank
{
    AnalysisLanes analysis;
    DetectorLanes detectors[2];
    CarrierBank carriers;
    std::array<double, maxBands> centreHz {};  // the analysis pairs' reported centres
    std::array<double, maxBands> noiseNorm {}; // pink normalisation x overlap normalisation
    std::array<float, maxBands> peak {};       // largest |band contribution| in the current chunk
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
    OutputSmoothing output;
    double rate = 48000.0;
    int32_t activeBank = 0;
    int32_t crossfadeLength = 480;
    int32_t crossfadePosition = 0;
    bool crossfadeActive = false;
    BankDesign design; // room for a layout design made on this thread

    // Layouts and carrier widths come as designs finished elsewhere: the per-block
    // update and the core leave them alone.
    bool layoutsFromDesigner = false;
};

// One band's contribution for one channel and sample: its analysis on x gives the
// level, which scales its carrier and band gain; the band's peak follows. The
// straightforward per-sample form, run where the vector kernels do not run.
inline double filterBankBandSample (FilterBank& bank, const FilterBankEngine& engine, int channel, int band, double x,
                                    double gain) noexcept
{
    const double level = analyseBand (bank.analysis, bank.detectors[channel], band, x, bank.powerCoef,
                                      engine.output.attackCoef, engine.output.releaseCoef);
    const double e =
        carrierSample (bank.carriers.channel[channel], band, engine.settings.carrier, bank.noiseNorm[(size_t) band]);
    const double value = e * level * gain;
    bank.peak[(size_t) band] = std::max (bank.peak[(size_t) band], (float) std::abs (value));
    return value;
}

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
