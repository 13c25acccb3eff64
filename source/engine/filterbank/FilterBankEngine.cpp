#include "engine/filterbank/FilterBankEngine.h"

#include "engine/design/PinkResponse.h"
#include "engine/settings/Guards.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
constexpr int referenceEnergyPoints = 512;
constexpr double analysisWidthDivisor = 1.5;

// Designs every band's left carrier filter for the engine's width and mirrors it right.
void designBankCarriers (FilterBank& bank, const FilterBankEngine& engine, bool applyNow) noexcept
{
    const double x = carrierWidthFor (engine.settings.carrier, engine.settings.carrierBandwidth);
    for (int i = 0; i < bank.count; ++i)
    {
        auto& v = bank.voices[(size_t) i];
        designCarrierFilter (v.carrierFilter[0], engine.pinkTable, applyNow, x);
        mirrorCarrierFilter (v.carrierFilter[0], v.carrierFilter[1], applyNow);
    }
}

void setGainTargets (std::array<double, maxBands>& targets, const EngineSettings& s) noexcept
{
    for (size_t i = 0; i < maxBands; ++i)
        targets[i] = bandGainFromDb (s.bandGainDb[i]);
}
} // namespace

EngineSettings clampFilterBankSettings (const EngineSettings& r) noexcept
{
    EngineSettings s = r;
    s.bandCount = std::clamp (r.bandCount, 1, maxBands);
    s.carrier = std::clamp (r.carrier, 0, carrierLastIndex);
    s.startHz = std::clamp (finiteOr (r.startHz, 100.0f), 20.0f, 20000.0f);
    s.endHz = std::clamp (finiteOr (r.endHz, 10000.0f), 20.0f, 20000.0f);
    s.outputWidth = std::clamp (finiteOr (r.outputWidth, 1.0f), 0.0f, 2.0f);
    s.attackMs = std::clamp (finiteOr (r.attackMs, 0.5f), 0.5f, 100.0f);
    s.releaseMs = std::clamp (finiteOr (r.releaseMs, 5.0f), 5.0f, 500.0f);
    s.outputGainDb = std::clamp (finiteOr (r.outputGainDb, -3.0f), -36.0f, 12.0f);
    for (auto& g : s.bandGainDb)
        g = std::clamp (finiteOr (g, 0.0f), -60.0f, 12.0f);
    return s;
}

double bandGainFromDb (double db) noexcept
{
    return db <= -60.0 ? 0.0 : std::pow (10.0, db / 20.0);
}

double timeConstantCoef (double rate, double milliseconds) noexcept
{
    return std::exp (-1.0 / (rate * milliseconds * 0.001));
}

void designFilterBank (FilterBank& bank, int count, const FilterBankEngine& engine, double loHz, double hiHz,
                       double rate) noexcept
{
    bank.count = std::clamp (count, 1, maxBands);
    bank.loHz = loHz;
    bank.hiHz = hiHz;
    bank.powerCoef = std::exp (-1.0 / (0.00025 * rate));

    const auto layout = computeBandLayout (bank.count, loHz, hiHz, rate);
    const double pinkRate = engine.pinkTable.rate;

    for (int i = 0; i < bank.count; ++i)
    {
        auto& v = bank.voices[(size_t) i];
        const double el = layout.edgeHz[(size_t) i];
        const double eh = layout.edgeHz[(size_t) i + 1];
        const double fc = layout.centreHz[(size_t) i];

        designBandPass (v.analysis[0], el, eh, rate, analysisWidthDivisor, fc);
        v.analysis[1] = v.analysis[0];

        auto& left = v.carrierFilter[0];
        designBandPass (left.reference, el, eh, rate, 1.0, fc);
        left.fcRef = left.reference.centreHz;
        left.bwRef = left.reference.bandwidthHz;
        initialiseCarrierFilter (left, el, eh, rate, fc, pinkBandEnergy (pinkRate, left.reference, referenceEnergyPoints));
        v.carrierFilter[1] = left;

        v.centreHz = v.analysis[0].centreHz;
        v.oscillator[0].increment = v.oscillator[1].increment = oscillatorIncrement (v.centreHz, rate);
        designDetector (v.detector[0], v.centreHz, rate);
        designDetector (v.detector[1], v.centreHz, rate);
        v.pinkNorm = 1.0 / std::sqrt (pinkBandEnergy (pinkRate, v.analysis[0], referenceEnergyPoints));
        v.peak = 0.0f;
    }

    // Where neighbouring carrier bands overlap, their summed power at a band centre
    // must not exceed unity.
    for (int j = 0; j < bank.count; ++j)
    {
        const double omega = 2.0 * std::numbers::pi * layout.centreHz[(size_t) j] / rate;
        double sum = 0.0;
        for (int k = 0; k < bank.count; ++k)
            sum += pairMagnitudeSquared (bank.voices[(size_t) k].carrierFilter[0].reference.coefficients, omega);

        bank.voices[(size_t) j].overlapNorm = 1.0 / std::sqrt (std::max (sum, 1.0));
    }

    for (int i = bank.count; i < maxBands; ++i)
        bank.voices[(size_t) i].peak = 0.0f;
}

void prepareFilterBankEngine (FilterBankEngine& engine, const EngineSettings& r, double rate) noexcept
{
    engine.rate = sanitiseRate (rate);
    buildPinkSpectrum (engine.pinkTable, engine.rate);

    engine.activeBank = 0;
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;
    const auto fadeLength = (int32_t) (0.01 * engine.rate);
    engine.crossfadeLength = fadeLength < 2 ? 1 : fadeLength;
    engine.smoothingCoef = std::exp (-1.0 / (0.02 * engine.rate));

    engine.settings = clampFilterBankSettings (r);
    const auto& s = engine.settings;

    const auto range = bandRange (s.bandCount, s.startHz, s.endHz, engine.rate);
    designFilterBank (engine.banks[0], s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    designFilterBank (engine.banks[1], s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    designBankCarriers (engine.banks[0], engine, true);
    designBankCarriers (engine.banks[1], engine, true);

    engine.outputWidth = s.outputWidth;
    engine.outputGain = std::pow (10.0, s.outputGainDb / 20.0);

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

    if (active.count == s.bandCount && std::abs (range.loHz - active.loHz) < 0.01
        && std::abs (range.hiHz - active.hiHz) < 0.01)
        return;

    auto& standby = engine.banks[1 - engine.activeBank];
    designFilterBank (standby, s.bandCount, engine, range.loHz, range.hiHz, engine.rate);
    designBankCarriers (standby, engine, true);

    engine.crossfadeActive = true;
    engine.crossfadePosition = 0;
}

void reseedCarriers (FilterBankEngine& engine, uint32_t seed) noexcept
{
    for (auto& bank : engine.banks)
        for (int i = 0; i < maxBands; ++i)
        {
            auto& v = bank.voices[(size_t) i];
            seedNoisePair (v.noise[0], v.noise[1], seed, i);
        }
}

void resetFilterBankEngine (FilterBankEngine& engine, uint32_t seed) noexcept
{
    if (engine.crossfadeActive)
        engine.activeBank = 1 - engine.activeBank;
    engine.crossfadeActive = false;
    engine.crossfadePosition = 0;

    reseedCarriers (engine, seed);

    for (auto& bank : engine.banks)
        for (auto& v : bank.voices)
        {
            v.peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                v.analysis[ch].clearState();
                clearDetectorState (v.detector[ch]);
                resetCarrierState (v.carrierFilter[ch], v.oscillator[ch], engine.settings.carrier);
            }
        }

    engine.bandGainCurrent = engine.bandGainTarget;
    engine.outputWidth = engine.settings.outputWidth;
    engine.outputGain = std::pow (10.0, engine.settings.outputGainDb / 20.0);
}

void updateFilterBankForBlock (FilterBankEngine& engine, const EngineSettings& r) noexcept
{
    engine.settings = clampFilterBankSettings (r);
    const auto& s = engine.settings;

    setGainTargets (engine.bandGainTarget, s);
    engine.attackCoef = timeConstantCoef (engine.rate, s.attackMs);
    engine.releaseCoef = timeConstantCoef (engine.rate, s.releaseMs);

    designBankCarriers (engine.banks[0], engine, false);
    designBankCarriers (engine.banks[1], engine, false);

    updateBankLayout (engine);
}
} // namespace sibilo
