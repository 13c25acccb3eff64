/*
 * Prepares, updates and resets an engine holding two filter banks, one active and one standing by
 * for the next layout. Preparation makes a band design, installs it in both banks and ends in a
 * reset. Each block then refreshes the clamped settings, gain targets and follower coefficients;
 * unless finished designs are supplied from elsewhere, it also refreshes carrier widths and checks
 * the layout. A changed layout goes into the standby bank and arms a crossfade. Preparation has to
 * come first, because the block update relies on the rate and pink table it stores.
 */
#include "engine/filterbank/FilterBankEngine.h"

#include "engine/core/Smoothing.h"
#include "engine/settings/Fallbacks.h"
#include "engine/settings/SettingsLayers.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
constexpr double crossfadeSeconds = 0.01;

void applyWidthToBank (FilterBank& bank, const FilterBankEngine& engine, bool applyNow) noexcept
{
    const double width = carrierWidthFor (engine.settings.carrier, engine.settings.carrierBandwidth);
    applyCarrierWidth (bank.carriers, bank.count, engine.pinkTable, applyNow, width);
}

void setFollowers (FilterBankEngine& engine) noexcept
{
    engine.output.attackCoef = timeConstantCoef (engine.rate, engine.settings.attackMs);
    engine.output.releaseCoef = timeConstantCoef (engine.rate, engine.settings.releaseMs);
}
} // namespace

// Overwrites engine.design as working space before installing it, so a design kept there does not
// survive this call.
void designFilterBank (FilterBank& bank, int count, FilterBankEngine& engine, double loHz, double hiHz,
                       double rate) noexcept
{
    const double width = carrierWidthFor (engine.settings.carrier, engine.settings.carrierBandwidth);
    designBank (engine.design, count, loHz, hiHz, rate, engine.pinkTable, width);
    installBank (bank, engine.design);
}

void prepareFilterBankEngine (FilterBankEngine& engine, const EngineSettings& settings, double rate) noexcept
{
    // The table, band range and design below must all use this one sanitised rate.
    const double engineRate = sanitiseRate (rate);
    buildPinkSpectrum (engine.pinkTable, engineRate);

    const auto s = clampForFilterBank (settings);
    const auto range = bandRange (s.bandCount, s.startHz, s.endHz, engineRate);
    designBank (engine.design, s.bandCount, range.loHz, range.hiHz, engineRate, engine.pinkTable,
                carrierWidthFor (s.carrier, s.carrierBandwidth));
    prepareFilterBankEngineWith (engine, settings, engineRate, engine.pinkTable, engine.design);
}

void prepareFilterBankEngineWith (FilterBankEngine& engine, const EngineSettings& settings, double rate,
                                  const PinkSpectrumTable& pinkTable, const BankDesign& design) noexcept
{
    engine.rate = sanitiseRate (rate);
    // prepareFilterBankEngine passes the engine's own table, which needs no copy; a table from
    // elsewhere replaces it.
    if (&pinkTable != &engine.pinkTable)
        engine.pinkTable = pinkTable;

    engine.activeBank = 0;
    // Must be cleared before the reset below, which would otherwise take a fade as running and
    // switch to bank 1.
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;
    const auto fadeLength = (int32_t) (crossfadeSeconds * engine.rate);
    // At 48000 Hz the fade is 0.01 x 48000 = 480 samples; very low rates still get a length of 1,
    // never zero.
    engine.crossfadeLength = fadeLength < 2 ? 1 : fadeLength;
    engine.output.smoothingCoef = parameterSmoothingCoef (engine.rate);

    engine.settings = clampForFilterBank (settings);

    // Both banks start identical.
    installBank (engine.banks[0], design);
    installBank (engine.banks[1], design);

    setBandGainTargets (engine.output, engine.settings);
    setFollowers (engine);

    resetFilterBankEngine (engine, fixedNoiseSeed);
}

void updateBankLayout (FilterBankEngine& engine) noexcept
{
    // A change arriving during a fade is not lost: the settings keep it, and a later block's call
    // finds the mismatch once the fade has ended.
    if (engine.crossfadeActive || engine.layoutsFromDesigner)
        return;

    const auto& s = engine.settings;
    const auto range = bandRange (s.bandCount, s.startHz, s.endHz, engine.rate);
    const auto& active = engine.banks[engine.activeBank];

    if (sameBankLayout (active, s.bandCount, range.loHz, range.hiHz))
        return;

    // The active bank stays untouched, so it can go on sounding while the fade runs.
    designFilterBank (engine.banks[1 - engine.activeBank], s.bandCount, engine, range.loHz, range.hiHz, engine.rate);

    engine.crossfadeActive = true;
    engine.crossfadePosition = 0;
}

void resetFilterBankEngine (FilterBankEngine& engine, uint32_t seed) noexcept
{
    // A reset in mid-fade jumps to the bank being faded in, so the newer layout is kept.
    if (engine.crossfadeActive)
        engine.activeBank = 1 - engine.activeBank;
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;

    for (auto& bank : engine.banks)
    {
        reseedCarriers (bank.carriers, seed); // both banks get identical noise
        resetCarriers (bank.carriers, engine.settings.carrier);
        bank.peak.fill (0.0f);
        for (auto& detectors : bank.detectors)
            for (int b = 0; b < maxBands; ++b)
                clearDetectorState (detectors, b);
    }

    settleOutput (engine.output, engine.settings);
}

void updateFilterBankForBlock (FilterBankEngine& engine, const EngineSettings& settings) noexcept
{
    engine.settings = clampForFilterBank (settings);
    setBandGainTargets (engine.output, engine.settings);
    setFollowers (engine);

    if (engine.layoutsFromDesigner)
        return; // layouts and carrier widths arrive as finished designs

    // Both banks get the width, so the two sides of a running fade agree on it.
    applyWidthToBank (engine.banks[0], engine, false);
    applyWidthToBank (engine.banks[1], engine, false);

    updateBankLayout (engine);
}

bool sameBankLayout (const FilterBank& bank, int count, double loHz, double hiHz) noexcept
{
    // Start and end arrive in whole hertz, so any real move shows at this threshold.
    constexpr double sameCentreHz = 0.01;
    return bank.count == count && std::abs (loHz - bank.loHz) < sameCentreHz
           && std::abs (hiHz - bank.hiHz) < sameCentreHz;
}

void startBankWidths (FilterBank& bank, const BankDesign& design) noexcept
{
    // Bands are matched by index, so the design must have at least bank.count bands in the same
    // layout.
    for (int i = 0; i < bank.count; ++i)
        startCarrierWidth (bank.carriers, i, design.bands[(size_t) i].width);
}
} // namespace sibilo
