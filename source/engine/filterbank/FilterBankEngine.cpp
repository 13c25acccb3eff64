#include "engine/filterbank/FilterBankEngine.h"

#include "engine/core/Smoothing.h"
#include "engine/design/PinkResponse.h"
#include "engine/settings/Guards.h"
#include "engine/settings/SettingsLayers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
constexpr int pinkEnergyPoints = 512;

// The analysis pair is narrower than the carrier's reference pair, so that a band's
// level is not raised by its neighbours' energy.
constexpr double analysisWidthDivisor = 1.5;

constexpr double fastPowerSeconds = 0.00025;
constexpr double crossfadeSeconds = 0.01;

void applyWidthToBank (FilterBank& bank, const FilterBankEngine& engine, bool applyNow) noexcept
{
    const double width = carrierWidthFor (engine.settings.carrier, engine.settings.carrierBandwidth);
    applyCarrierWidth (bank.carriers, bank.count, engine.pinkTable, applyNow, width);
}

void setGainTargets (std::array<double, maxBands>& targets, const EngineSettings& s) noexcept
{
    for (size_t i = 0; i < maxBands; ++i)
        targets[i] = bandGainFromDb (s.bandGainDb[i]);
}
} // namespace

void designFilterBank (FilterBank& bank, int count, const FilterBankEngine& engine, double loHz, double hiHz,
                       double rate) noexcept
{
    bank.count = std::clamp (count, 1, maxBands);
    bank.loHz = loHz;
    bank.hiHz = hiHz;
    bank.powerCoef = std::exp (-1.0 / (fastPowerSeconds * rate));

    const auto layout = computeBandLayout (bank.count, loHz, hiHz, rate);
    const double pinkRate = engine.pinkTable.rate;
    std::array<CarrierBandDesign, maxBands> carrierDesigns;

    for (int i = 0; i < bank.count; ++i)
    {
        auto& v = bank.voices[(size_t) i];
        auto& carrier = bank.carriers[(size_t) i];
        const double el = layout.edgeHz[(size_t) i];
        const double eh = layout.edgeHz[(size_t) i + 1];
        const double fc = layout.centreHz[(size_t) i];

        designBandPass (v.analysis[0], el, eh, rate, analysisWidthDivisor, fc);
        v.analysis[1] = v.analysis[0];

        carrierDesigns[(size_t) i] = designCarrierBand (el, eh, fc, rate, pinkRate);
        installCarrierBand (carrier, carrierDesigns[(size_t) i]);

        v.centreHz = v.analysis[0].centreHz;
        carrier.oscillator[0].increment = carrier.oscillator[1].increment = oscillatorIncrement (v.centreHz, rate);
        designDetector (v.detector[0], v.centreHz, rate);
        designDetector (v.detector[1], v.centreHz, rate);
        v.pinkNorm = 1.0 / std::sqrt (pinkBandEnergy (pinkRate, v.analysis[0], pinkEnergyPoints));
        v.peak = 0.0f;
    }

    for (int j = 0; j < bank.count; ++j)
    {
        const double omega = 2.0 * std::numbers::pi * layout.centreHz[(size_t) j] / rate;
        bank.voices[(size_t) j].overlapNorm =
            1.0 / std::sqrt (carrierOverlapPower (carrierDesigns.data(), bank.count, omega));
    }

    for (int i = bank.count; i < maxBands; ++i)
        bank.voices[(size_t) i].peak = 0.0f;
}

void prepareFilterBankEngine (FilterBankEngine& engine, const EngineSettings& settings, double rate) noexcept
{
    engine.rate = sanitiseRate (rate);
    buildPinkSpectrum (engine.pinkTable, engine.rate);

    engine.activeBank = 0;
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;
    const auto fadeLength = (int32_t) (crossfadeSeconds * engine.rate);
    engine.crossfadeLength = fadeLength < 2 ? 1 : fadeLength;
    engine.smoothingCoef = parameterSmoothingCoef (engine.rate);

    engine.settings = clampForFilterBank (settings);
    const auto& s = engine.settings;

    const auto range = bandRange (s.bandCount, s.startHz, s.endHz, engine.rate);
    designFilterBank (engine.banks[0], s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    designFilterBank (engine.banks[1], s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    applyWidthToBank (engine.banks[0], engine, true);
    applyWidthToBank (engine.banks[1], engine, true);

    engine.outputWidth = s.outputWidth;
    engine.outputGain = decibelsToGain (s.outputGainDb);

    setGainTargets (engine.bandGainTarget, s);
    engine.bandGainCurrent = engine.bandGainTarget;

    engine.attackCoef = timeConstantCoef (engine.rate, s.attackMs);
    engine.releaseCoef = timeConstantCoef (engine.rate, s.releaseMs);

    resetFilterBankEngine (engine, fixedNoiseSeed);
}

void updateBankLayout (FilterBankEngine& engine) noexcept
{
    if (engine.crossfadeActive)
        return;

    const auto& s = engine.settings;
    const auto range = bandRange (s.bandCount, s.startHz, s.endHz, engine.rate);
    const auto& active = engine.banks[engine.activeBank];

    // Start and end arrive in whole hertz, so any real move shows at this threshold.
    constexpr double sameCentreHz = 0.01;
    if (active.count == s.bandCount && std::abs (range.loHz - active.loHz) < sameCentreHz
        && std::abs (range.hiHz - active.hiHz) < sameCentreHz)
        return;

    auto& standby = engine.banks[1 - engine.activeBank];
    designFilterBank (standby, s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    applyWidthToBank (standby, engine, true);

    engine.crossfadeActive = true;
    engine.crossfadePosition = 0;
}

void resetFilterBankEngine (FilterBankEngine& engine, uint32_t seed) noexcept
{
    if (engine.crossfadeActive)
        engine.activeBank = 1 - engine.activeBank;
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;

    for (auto& bank : engine.banks)
    {
        reseedCarriers (bank.carriers, seed); // both banks get identical noise
        resetCarriers (bank.carriers, engine.settings.carrier);
        for (auto& v : bank.voices)
        {
            v.peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                v.analysis[ch].clearState();
                clearDetectorState (v.detector[ch]);
            }
        }
    }

    engine.bandGainCurrent = engine.bandGainTarget;
    engine.outputWidth = engine.settings.outputWidth;
    engine.outputGain = decibelsToGain (engine.settings.outputGainDb);
}

void updateFilterBankForBlock (FilterBankEngine& engine, const EngineSettings& settings) noexcept
{
    engine.settings = clampForFilterBank (settings);
    const auto& s = engine.settings;

    setGainTargets (engine.bandGainTarget, s);
    engine.attackCoef = timeConstantCoef (engine.rate, s.attackMs);
    engine.releaseCoef = timeConstantCoef (engine.rate, s.releaseMs);

    applyWidthToBank (engine.banks[0], engine, false);
    applyWidthToBank (engine.banks[1], engine, false);

    updateBankLayout (engine);
}
} // namespace sibilo
