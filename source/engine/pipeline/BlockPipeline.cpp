#include "engine/pipeline/BlockPipeline.h"

#include "engine/core/FlushDenormals.h"
#include "engine/core/PowerOfTwo.h"
#include "engine/core/Smoothing.h"
#include "engine/pipeline/ResidentMemory.h"
#include "engine/settings/Fallbacks.h"
#include "engine/settings/SettingsLayers.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
BlockPipeline::BlockPipeline (PipelineHost& h, PublishedValues& p, uint32_t initialSeedCounter)
    : host (h),
      published (p),
      filterBankEngine (std::make_unique<FilterBankEngine>()),
      spectralEngine (std::make_unique<SpectralEngine>()),
      bandWorkspace (std::make_unique<BandWorkspace>()),
      bandKernels (&widestKernelSet()),
      kernels (&widestKernelSet()),
      designer (std::make_unique<LayoutDesigner>()),
      seeds (initialSeedCounter)
{
}

BlockPipeline::~BlockPipeline() = default;

void BlockPipeline::setKernels (const KernelSet* set) noexcept
{
    bandKernels = set;
    kernels = set != nullptr ? set : &widestKernelSet();
    spectralEngine->kernels = kernels;
}

void BlockPipeline::prepareToPlay (double sampleRate)
{
    hostRateHz = sanitiseRate (sampleRate);
    smoothingCoef = parameterSmoothingCoef (hostRateHz);
    const auto settings = host.snapshotSettings();

    if (sinc.isEmpty())
        sinc.build();

    prepareDownConverter (down, hostRateHz);

    ratio = 1.0;
    resamplingActive = false;
    down.tapCount = downConverterTapCount (1.0);
    down.resetCounters();
    up.resetCounters();

    prepareSpectralEngine (*spectralEngine, hostRateHz, settings);

    // The dry path holds the longest latency: half a second of analysis plus the converters.
    const int dryFrames = smallestPowerOfTwoAtLeast ((int64_t) (0.6 * hostRateHz) + 256);
    bypassMixer.dry.frames.assign (2 * (size_t) dryFrames, 0.0f);
    bypassMixer.dry.mask = dryFrames - 1;
    bypassMixer.dry.restart();

    designer->start();
    designWaiting = nullptr;
    anyPosted = false;

    prepared = true;
    applySettings (settings);

    // What the audio thread writes when it installs a design or runs the bands.
    makeResident (*filterBankEngine);
    makeResident (*spectralEngine);
    makeResident (*bandWorkspace);
}

BlockPipeline::View BlockPipeline::view() const noexcept
{
    return { prepared,           hostRateHz,
             internalRateHz,     ratio,
             resamplingActive,   down.tapCount,
             down.historyLength, bypassMixer.dry.capacity(),
             spectralInEffect,   seeds.currentCounter(),
             lastInstalled,      *filterBankEngine,
             *spectralEngine,    sinc };
}

void BlockPipeline::reset()
{
    if (prepared)
        applySettings (host.snapshotSettings());
}

double BlockPipeline::internalRateFor (const EngineSettings& s) const noexcept
{
    return s.requestedRateHz < lowestInternalRate ? lowestInternalRate
                                                  : std::min ((double) s.requestedRateHz, hostRateHz);
}

void BlockPipeline::applySettings (const EngineSettings& settings) noexcept
{
    anyPosted = false; // whatever was asked for before, the engine is now set here
    applyRate (settings);
    const auto forEngines = settingsForEngines (settings);

    prepareFilterBankEngine (*filterBankEngine, forEngines, internalRateHz);

    spectralEngine->rate = internalRateHz;
    buildPinkSpectrum (spectralEngine->pinkTable, internalRateHz);
    configureSpectralEngine (*spectralEngine, forEngines.fftOrder, forEngines);

    finishApplying (settings);
}

// The first part of applying settings: the internal rate, the host-rate smoothers and
// the converters.
void BlockPipeline::applyRate (const EngineSettings& settings) noexcept
{
    internalRateHz = internalRateFor (settings);
    published.internalRateHz.exchange ((float) internalRateHz);

    // Input width and bypass never reach the engines: they act at the host rate here.
    inputStage.smoothedWidth = std::isfinite (settings.inputWidth) ? settings.inputWidth : 1.0;
    bypassMixer.smoothedWet = settings.bypass ? 0.0 : 1.0;

    ratio = std::max (lowestInternalRate / hostRateHz, std::min (1.0, internalRateHz / hostRateHz));
    resamplingActive = ratio < 0.999999999;
    down.tapCount = downConverterTapCount (ratio);
    down.resetCounters();
    up.resetCounters();
}

// The last part, once both engines are prepared: mode, seeds, transport, latency.
void BlockPipeline::finishApplying (const EngineSettings& settings) noexcept
{
    spectralInEffect = settings.spectralMode;

    const auto seed = seeds.next (settings.carrier);
    resetFilterBankEngine (*filterBankEngine, seed);
    resetSpectralEngine (*spectralEngine, seed);

    transportFollower.restart (settings.carrier);
    bypassMixer.dry.restart();

    updateLatency();
    publishSpectralValues();
}

LayoutKey BlockPipeline::wantedLayout (const EngineSettings& s) const noexcept
{
    LayoutKey key;
    key.rate = internalRateFor (s);
    key.spectral = s.spectralMode;
    key.carrierWidth = carrierWidthFor (s.carrier, s.carrierBandwidth);
    if (s.spectralMode)
    {
        const auto g = guardForSpectral (s);
        key.order = g.fftOrder >= 7 && g.fftOrder <= 12 ? g.fftOrder : 7;
        key.count = std::clamp (g.bandCount, 1, maxBands);
        key.startHz = g.startHz;
        key.endHz = g.endHz;
        key.fftLowMs = g.fftLowMs;
    }
    else
    {
        const auto c = clampForFilterBank (s);
        key.count = c.bandCount;
        key.startHz = c.startHz;
        key.endHz = c.endHz;
    }
    return key;
}

bool BlockPipeline::layoutInEffect (const LayoutKey& key) const noexcept
{
    if (key.rate != internalRateHz || key.spectral != spectralInEffect)
        return false;

    if (key.spectral)
    {
        const auto& l = spectralEngine->layout;
        return l.order == key.order && l.bandCount == key.count && l.startHz == key.startHz && l.endHz == key.endHz
               && l.fftLowMs == key.fftLowMs && spectralEngine->carriers.bandwidth[0] == key.carrierWidth;
    }

    // A running crossfade is headed for the standby bank: that is the layout in effect.
    const auto& fb = *filterBankEngine;
    const auto& bank = fb.banks[fb.crossfadeActive ? 1 - fb.activeBank : fb.activeBank];
    const auto range = bandRange (key.count, key.startHz, key.endHz, fb.rate);
    return sameBankLayout (bank, key.count, range.loHz, range.hiHz) && bank.carriers.bandwidth[0] == key.carrierWidth;
}

// Puts a finished design into effect if it still fits. Returns false to try again at a
// later block (a filter-bank crossfade is still running), true when it is done with.
bool BlockPipeline::install (const LayoutDesign& design, const LayoutKey& wanted, const EngineSettings& snapshot,
                             const EngineSettings& s) noexcept
{
    const auto& key = design.key;

    // A design made for settings that have since come back to what is in effect would
    // only disturb the sound twice.
    if (! (key == wanted) && layoutInEffect (wanted))
        return true;

    const bool sameRate = key.rate == internalRateHz;
    const bool sameEngine =
        key.spectral == spectralInEffect && (! key.spectral || key.order == spectralEngine->layout.order);

    if (! sameRate || ! sameEngine)
    {
        // Another rate or engine: only the one wanted now is worth the restart.
        const bool stillWanted =
            key.rate == wanted.rate && key.spectral == wanted.spectral && (! key.spectral || key.order == wanted.order);
        if (! stillWanted)
            return true;

        if (! sameRate)
        {
            // A whole re-application, with the engine in effect from the design; the
            // other engine is prepared from scratch whenever it is switched to.
            applyRate (snapshot);
            if (key.spectral)
                configureSpectralEngineWith (*spectralEngine, s, internalRateHz, design.pinkTable, design.layout);
            else
            {
                prepareFilterBankEngineWith (*filterBankEngine, s, internalRateHz, design.pinkTable, design.bank);
                spectralEngine->rate = internalRateHz;
                spectralEngine->pinkTable = design.pinkTable; // the same rate's spectrum
            }
            finishApplying (snapshot);
            lastInstalled = Installed::wholeSettings;
            return true;
        }

        if (key.spectral)
            configureSpectralEngineWith (*spectralEngine, s, internalRateHz, design.pinkTable, design.layout);
        else
            prepareFilterBankEngineWith (*filterBankEngine, s, internalRateHz, design.pinkTable, design.bank);
        restartAfterSwitch (s);
        lastInstalled = Installed::engineSwitch;
        return true;
    }

    if (key.spectral)
    {
        auto& e = *spectralEngine;
        const auto& l = design.layout;
        const bool sameLayout = l.bandCount == e.layout.bandCount && l.startHz == e.layout.startHz
                                && l.endHz == e.layout.endHz && l.fftLowMs == e.layout.fftLowMs;
        if (! sameLayout)
            installSpectralLayout (e, l);
        else
            startSpectralWidths (e, l);
        lastInstalled = sameLayout ? Installed::carrierWidths : Installed::spectralLayout;
        return true;
    }

    auto& fb = *filterBankEngine;
    const auto& bank = design.bank;
    auto& headedFor = fb.banks[fb.crossfadeActive ? 1 - fb.activeBank : fb.activeBank];
    if (! sameBankLayout (headedFor, bank.count, bank.loHz, bank.hiHz))
    {
        if (fb.crossfadeActive)
            return false; // one re-design at a time, as the bank's own rule has it

        installBank (fb.banks[1 - fb.activeBank], bank);
        fb.crossfadeActive = true;
        fb.crossfadePosition = 0;
        lastInstalled = Installed::bankLayout;
        return true;
    }

    for (auto& b : fb.banks)
        if (sameBankLayout (b, bank.count, bank.loHz, bank.hiHz))
            startBankWidths (b, bank);
    lastInstalled = Installed::carrierWidths;
    return true;
}

void BlockPipeline::followDesigns (const EngineSettings& snapshot, const EngineSettings& s) noexcept
{
    const auto wanted = wantedLayout (s);

    if (const auto* finished = designer->takeFinished())
        designWaiting = finished;
    if (designWaiting != nullptr && install (*designWaiting, wanted, snapshot, s))
    {
        if (designWaiting->key == lastPosted)
            anyPosted = false; // answered: the same key may be asked for again later
        designWaiting = nullptr;
    }

    if (! layoutInEffect (wanted) && (! anyPosted || ! (lastPosted == wanted)))
    {
        designer->post (wanted);
        lastPosted = wanted;
        anyPosted = true;
    }
}

int BlockPipeline::computeLatency() const noexcept
{
    const double analysis =
        spectralInEffect ? spectralEngine->layout.analysisLatency * hostRateHz / internalRateHz : 0.0;
    const double conversion = resamplingActive ? conversionDelayInternal / ratio : 0.0;
    return (int) std::ceil (analysis + conversion);
}

void BlockPipeline::updateLatency() noexcept
{
    const int latency = computeLatency();
    if (latency != host.getLatencySamples())
    {
        host.setLatencySamples (latency);
        bypassMixer.dry.restart(); // the dry path must not play frames aligned to the old latency
    }
}

void BlockPipeline::publishSpectralValues() noexcept
{
    published.spectralDelayMs.exchange ((float) spectralDelayMs (*spectralEngine));
    published.spectralTaps.exchange (spectralEngine->layout.analysisTaps);
}

void BlockPipeline::restartEngineInEffect (uint32_t seed) noexcept
{
    if (spectralInEffect)
        resetSpectralEngine (*spectralEngine, seed);
    else
        resetFilterBankEngine (*filterBankEngine, seed);
}

// A change of analysis mode, or of the analysis size in spectral mode, reconfigures
// and reseeds only the engine of the new mode; the other keeps its state.
void BlockPipeline::switchModeOrSize (const EngineSettings& s) noexcept
{
    bool restart = false;
    if (s.spectralMode != spectralInEffect)
    {
        if (s.spectralMode)
            configureSpectralEngine (*spectralEngine, s.fftOrder, s);
        else
            prepareFilterBankEngine (*filterBankEngine, s, internalRateHz);
        restart = true;
    }
    else if (spectralInEffect && spectralEngine->layout.order != s.fftOrder)
    {
        configureSpectralEngine (*spectralEngine, s.fftOrder, s);
        restart = true;
    }

    if (restart)
        restartAfterSwitch (s);
}

// After a change of analysis mode or size: the engine of the new mode, freshly
// configured, is reseeded; the meters start again.
void BlockPipeline::restartAfterSwitch (const EngineSettings& s) noexcept
{
    const auto seed = seeds.next (s.carrier);
    spectralInEffect = s.spectralMode;
    restartEngineInEffect (seed);
    for (auto& m : published.bandMeter)
        m.store (0.0f); // the two modes publish levels differently
}

void BlockPipeline::process (const AudioBlock& block, bool hostBypass, const TransportState& transport) noexcept
{
    ScopedFlushDenormals flushDenormals;

    if (block.numChannels <= 0 || block.numSamples <= 0 || ! prepared)
        return;

    // One snapshot serves the whole block, including a re-application of all settings
    // when the internal rate changed.
    const auto snapshot = host.snapshotSettings();
    const bool bypass = hostBypass || snapshot.bypass;
    const float widthTarget = std::isfinite (snapshot.inputWidth) ? snapshot.inputWidth : 1.0f;
    const auto s = settingsForEngines (snapshot);

    // In real time the heavy designs are made off this thread and installed when
    // finished; offline they are made here, so that a render is exact.
    const bool designsElsewhere = ! host.isNonRealtime();
    lastInstalled = Installed::nothing;
    filterBankEngine->layoutsFromDesigner = designsElsewhere;
    spectralEngine->layoutsFromDesigner = designsElsewhere;

    if (designsElsewhere)
    {
        followDesigns (snapshot, s);
    }
    else
    {
        anyPosted = false; // layouts change here now; a later request must be made afresh
        if (internalRateFor (s) != internalRateHz)
            applySettings (snapshot);
        switchModeOrSize (s);
    }

    if (spectralInEffect)
        updateSpectralForBlock (*spectralEngine, s);
    else
        updateFilterBankForBlock (*filterBankEngine, s);

    updateLatency();
    publishSpectralValues();

    if (transportFollower.noiseMustRestart (s.carrier, transport, block.numSamples))
    {
        restartEngineInEffect (fixedNoiseSeed);
        down.resetCounters();
        up.resetCounters();
        bypassMixer.dry.restart();
    }

    std::array<float, maxBands> bandPeaks {};
    VoiceCoreContext core;
    core.spectralMode = spectralInEffect;
    core.filterBank = filterBankEngine.get();
    core.spectral = spectralEngine.get();
    core.bandPeaks = bandPeaks.data();
    core.settings = &s;
    core.quantiserScale = std::exp2 ((double) s.bitDepth - 1.0);
    core.kernels = bandKernels;
    core.workspace = bandWorkspace.get();

    for (int start = 0; start < block.numSamples; start += chunkSize)
        processChunk (block, start, std::min (chunkSize, block.numSamples - start), core, widthTarget, bypass);

    publishMeters (block, bandPeaks.data());
}

void BlockPipeline::processChunk (const AudioBlock& block, int start, int n, const VoiceCoreContext& core,
                                  float widthTarget, bool bypass) noexcept
{
    float wetL[chunkSize], wetR[chunkSize], dryL[chunkSize], dryR[chunkSize];
    const bool stereoInput = block.numInputChannels >= 2 && block.numChannels >= 2;

    for (int j = 0; j < n; ++j)
    {
        const float l = InputStage::clean (block.channels[0][start + j]);
        const float r = stereoInput ? InputStage::clean (block.channels[1][start + j]) : l;
        dryL[j] = l;
        dryR[j] = r;
        inputStage.apply (l, r, widthTarget, smoothingCoef, wetL[j], wetR[j]);
    }

    if (! resamplingActive)
    {
        runVoiceCore (core, wetL, wetR, n);
    }
    else
    {
        const int m = downConvertChunk (down, sinc, ratio, wetL, wetR, n, internal, &kernels->converter);
        if (m > 0)
            runVoiceCore (core, internal.left.data(), internal.right.data(), m);
        upConvertChunk (up, sinc, ratio, internal, m, n, wetL, wetR, &kernels->converter);
    }

    const int delay = host.getLatencySamples();
    const bool monoOutput = block.numOutputChannels == 1;
    const bool secondOutput = block.numOutputChannels >= 2 && block.numChannels >= 2;

    for (int j = 0; j < n; ++j)
    {
        float outL, outR;
        bypassMixer.mix (dryL[j], dryR[j], wetL[j], wetR[j], delay, bypass, smoothingCoef, outL, outR);

        if (block.numOutputChannels > 0)
            block.channels[0][start + j] = monoOutput ? (outL + outR) / 2.0f : outL;
        if (secondOutput)
            block.channels[1][start + j] = outR;
    }
}

void BlockPipeline::publishMeters (const AudioBlock& block, const float* bandPeaks) noexcept
{
    float blockPeak = 0.0f;
    const int outputs = std::min (block.numOutputChannels, block.numChannels);
    if (outputs > 0 && ! block.isClear)
        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < block.numSamples; ++i)
                blockPeak = std::max (blockPeak, std::abs (block.channels[ch][i]));
    if (! std::isfinite (blockPeak))
        blockPeak = 0.0f;

    // A 300 ms decay per block while the editor has not taken the peak.
    const double rate = block.hostSampleRate > lowestInternalRate ? block.hostSampleRate : lowestInternalRate;
    const double decay = std::exp (-block.numSamples / (rate * 0.3));
    float previous = published.outputPeak.load();
    while (! published.outputPeak.compare_exchange_weak (previous, std::max (blockPeak, (float) (previous * decay))))
    {
    }

    // The bands the engine in effect runs (a layout still being designed has not yet
    // changed them).
    const int count = spectralInEffect ? spectralEngine->settings.bandCount
                                       : filterBankEngine->banks[filterBankEngine->activeBank].count;
    published.activeBandCount.store (std::clamp (count, 1, maxBands));
    for (int k = 0; k < maxBands; ++k)
    {
        auto& meter = published.bandMeter[(size_t) k];
        if (k >= count)
            meter.store (0.0f);
        else if (spectralInEffect)
            meter.store (bandPeaks[k]);
        else
            meter.store (std::max (meter.load(), bandPeaks[k]));
    }
}
} // namespace sibilo
