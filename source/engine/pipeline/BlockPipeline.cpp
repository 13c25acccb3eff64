#include "engine/pipeline/BlockPipeline.h"

#include "engine/settings/Guards.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
constexpr double lowestInternalRate = 8000.0;

// The output width acts on the two pink-noise carriers only.
EngineSettings engineCopy (const EngineSettings& r) noexcept
{
    EngineSettings copy = r;
    if (copy.carrier >= carrierSine)
        copy.outputWidth = 1.0f;
    return copy;
}
} // namespace

BlockPipeline::BlockPipeline (PipelineHost& h, PublishedValues& p, uint32_t initialSeedCounter)
    : host (h),
      published (p),
      filterBankEngine (std::make_unique<FilterBankEngine>()),
      spectralEngine (std::make_unique<SpectralEngine>()),
      seedCounter (initialSeedCounter)
{
}

BlockPipeline::~BlockPipeline() = default;

void BlockPipeline::prepareToPlay (double sampleRate)
{
    hostRateHz = sanitiseRate (sampleRate);
    smoothingCoef = std::exp (-1.0 / (0.02 * hostRateHz));
    const auto r = host.snapshotSettings();

    if (sinc.isEmpty())
        sinc.build();

    // The history must hold the longest kernel, at the lowest internal rate.
    const int history = smallestPowerOfTwoAtLeast ((int64_t) (64.0 * hostRateHz / lowestInternalRate) + 8);
    down.historyL.assign ((size_t) history, 0.0f);
    down.historyR.assign ((size_t) history, 0.0f);
    down.historyMask = history - 1;

    ratio = 1.0;
    resamplingActive = false;
    down.tapCount = 66;
    down.resetCounters();
    up.resetCounters();

    prepareSpectralEngine (*spectralEngine, hostRateHz, r);

    const int dryFrames = smallestPowerOfTwoAtLeast ((int64_t) (0.6 * hostRateHz) + 256);
    dry.frames.assign (2 * (size_t) dryFrames, 0.0f);
    dry.mask = dryFrames - 1;
    dry.restart();

    prepared = true;
    applySettings (r);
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

uint32_t BlockPipeline::nextSeed (int32_t carrier) noexcept
{
    if (carrier == carrierFixedSeedPink)
        return fixedNoiseSeed;

    seedCounter += seedIncrement;
    return seedCounter;
}

void BlockPipeline::applySettings (const EngineSettings& r) noexcept
{
    internalRateHz = internalRateFor (r);
    published.internalRateHz.exchange ((float) internalRateHz);

    smoothedInputWidth = std::isfinite (r.inputWidth) ? r.inputWidth : 1.0;
    smoothedWet = r.bypass ? 0.0 : 1.0;

    const auto forEngines = engineCopy (r);

    ratio = std::max (lowestInternalRate / hostRateHz, std::min (1.0, internalRateHz / hostRateHz));
    resamplingActive = ratio < 0.999999999;
    down.tapCount = (int32_t) std::ceil (conversionDelayInternal / ratio) + 2;
    down.resetCounters();
    up.resetCounters();

    prepareFilterBankEngine (*filterBankEngine, forEngines, internalRateHz);

    spectralEngine->rate = internalRateHz;
    buildPinkSpectrum (spectralEngine->pinkTable, internalRateHz);
    configureSpectralEngine (*spectralEngine, forEngines.fftOrder, forEngines);

    modeInEffect = r.spectralMode;

    const auto seed = nextSeed (r.carrier);
    resetFilterBankEngine (*filterBankEngine, seed);
    resetSpectralEngine (*spectralEngine, seed);

    wasPlaying = false;
    hadTimeInfo = false;
    lastCarrier = r.carrier;
    dry.restart();

    updateLatency();
    publishSpectralValues();
}

int BlockPipeline::computeLatency() const noexcept
{
    const double analysis = modeInEffect ? spectralEngine->analysisLatency * hostRateHz / internalRateHz : 0.0;
    const double conversion = resamplingActive ? conversionDelayInternal / ratio : 0.0;
    return (int) std::ceil (analysis + conversion);
}

void BlockPipeline::updateLatency() noexcept
{
    const int latency = computeLatency();
    if (latency != host.getLatencySamples())
    {
        host.setLatencySamples (latency);
        dry.restart();
    }
}

void BlockPipeline::publishSpectralValues() noexcept
{
    published.spectralDelayMs.exchange ((float) spectralDelayMs (*spectralEngine));
    published.spectralTaps.exchange (spectralEngine->analysisTaps);
}

void BlockPipeline::restartEngineInEffect (uint32_t seed) noexcept
{
    if (modeInEffect)
        resetSpectralEngine (*spectralEngine, seed);
    else
        resetFilterBankEngine (*filterBankEngine, seed);
}

void BlockPipeline::handleTransport (const EngineSettings& s, const TransportState& transport, int numSamples) noexcept
{
    const int64_t time = transport.hasTime ? transport.timeInSamples : 0;
    const bool started = transport.isPlaying && ! wasPlaying;
    const bool jumped = transport.isPlaying && wasPlaying && transport.hasTime && hadTimeInfo
                        && time != expectedPosition;

    // "Fixed-seed pink" restarts its noise whenever playback starts, jumps or the
    // carrier was just switched to it, so a passage always gets the same noise.
    if (s.carrier == carrierFixedSeedPink && (started || jumped || lastCarrier != carrierFixedSeedPink))
    {
        restartEngineInEffect (fixedNoiseSeed);
        down.resetCounters();
        up.resetCounters();
        dry.restart();
    }

    wasPlaying = transport.isPlaying;
    hadTimeInfo = transport.isPlaying && transport.hasTime;
    expectedPosition = time + numSamples;
    lastCarrier = s.carrier;
}

void BlockPipeline::process (const AudioBlock& block, bool hostBypass, const TransportState& transport) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (block.numChannels <= 0 || block.numSamples <= 0 || ! prepared)
        return;

    auto s = host.snapshotSettings();
    const bool bypass = hostBypass || s.bypass;
    const float widthTarget = std::isfinite (s.inputWidth) ? s.inputWidth : 1.0f;
    s = engineCopy (s);

    if (internalRateFor (s) != internalRateHz)
        applySettings (host.snapshotSettings());

    // Analysis mode and size: only the engine of the new mode is reconfigured and reseeded.
    bool restart = false;
    if (s.spectralMode != modeInEffect)
    {
        if (s.spectralMode)
            configureSpectralEngine (*spectralEngine, s.fftOrder, s);
        else
            prepareFilterBankEngine (*filterBankEngine, s, internalRateHz);
        restart = true;
    }
    else if (modeInEffect && spectralEngine->order != s.fftOrder)
    {
        configureSpectralEngine (*spectralEngine, s.fftOrder, s);
        restart = true;
    }

    if (restart)
    {
        const auto seed = nextSeed (s.carrier);
        modeInEffect = s.spectralMode;
        restartEngineInEffect (seed);
        for (auto& m : published.bandMeter)
            m.store (0.0f);
    }

    if (modeInEffect)
        updateSpectralForBlock (*spectralEngine, s);
    else
        updateFilterBankForBlock (*filterBankEngine, s);

    updateLatency();
    publishSpectralValues();
    handleTransport (s, transport, block.numSamples);

    std::array<float, maxBands> bandPeaks {};
    VoiceCoreContext core;
    core.spectralMode = modeInEffect;
    core.filterBank = filterBankEngine.get();
    core.spectral = spectralEngine.get();
    core.bandPeaks = bandPeaks.data();
    core.record = &s;
    core.q = std::exp2 ((double) s.bitDepth - 1.0);

    for (int start = 0; start < block.numSamples; start += chunkSize)
        processChunk (block, start, std::min (chunkSize, block.numSamples - start), core, widthTarget, bypass);

    publishMeters (block, s, bandPeaks.data());
}

void BlockPipeline::processChunk (const AudioBlock& block, int start, int n, const VoiceCoreContext& core,
                                  float widthTarget, bool bypass) noexcept
{
    float wetL[chunkSize], wetR[chunkSize], dryL[chunkSize], dryR[chunkSize];
    const bool stereoInput = block.numInputChannels >= 2 && block.numChannels >= 2;
    const auto finiteOrZero = [] (float x) { return std::isfinite (x) ? x : 0.0f; };

    // Input: clean, then the input width at the host rate.
    for (int j = 0; j < n; ++j)
    {
        const float l = finiteOrZero (block.channels[0][start + j]);
        const float r = stereoInput ? finiteOrZero (block.channels[1][start + j]) : l;
        dryL[j] = l;
        dryR[j] = r;

        smoothedInputWidth = widthTarget + (smoothedInputWidth - widthTarget) * smoothingCoef;
        const double mid = ((double) l + r) / 2.0;
        const double side = ((double) l - r) / 2.0 * smoothedInputWidth;
        wetL[j] = (float) (mid + side);
        wetR[j] = (float) (mid - side);
    }

    if (! resamplingActive)
    {
        runVoiceCore (core, wetL, wetR, n);
    }
    else
    {
        const int m = downConvertChunk (down, sinc, ratio, wetL, wetR, n, internal);
        if (m > 0)
            runVoiceCore (core, internal.left.data(), internal.right.data(), m);
        upConvertChunk (up, sinc, ratio, internal, m, n, wetL, wetR);
    }

    // Output: crossfade with the dry input delayed by exactly the reported latency.
    const int delay = host.getLatencySamples();
    const double wetTarget = bypass ? 0.0 : 1.0;
    const bool monoOutput = block.numOutputChannels == 1;
    const bool secondOutput = block.numOutputChannels >= 2 && block.numChannels >= 2;

    for (int j = 0; j < n; ++j)
    {
        float delayedL, delayedR;
        dry.push (dryL[j], dryR[j], delay, delayedL, delayedR);

        smoothedWet = wetTarget + (smoothedWet - wetTarget) * smoothingCoef;
        if (std::abs (smoothedWet - wetTarget) < 1e-7)
            smoothedWet = wetTarget;

        const auto outL = (float) (smoothedWet * wetL[j] + (1.0 - smoothedWet) * delayedL);
        const auto outR = (float) (smoothedWet * wetR[j] + (1.0 - smoothedWet) * delayedR);

        if (block.numOutputChannels > 0)
            block.channels[0][start + j] = monoOutput ? (outL + outR) / 2.0f : outL;
        if (secondOutput)
            block.channels[1][start + j] = outR;

        dry.advance();
    }
}

void BlockPipeline::publishMeters (const AudioBlock& block, const EngineSettings& s, const float* bandPeaks) noexcept
{
    float blockPeak = 0.0f;
    const int outputs = std::min (block.numOutputChannels, block.numChannels);
    if (outputs > 0 && ! block.isClear)
        for (int ch = 0; ch < outputs; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.channels[ch], block.numSamples);
            blockPeak = std::max ({ blockPeak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }
    if (! std::isfinite (blockPeak))
        blockPeak = 0.0f;

    // A 300 ms decay per block while the editor has not taken the peak.
    const double rate = block.hostSampleRate > lowestInternalRate ? block.hostSampleRate : lowestInternalRate;
    const double decay = std::exp (-block.numSamples / (rate * 0.3));
    float previous = published.outputPeak.load();
    while (! published.outputPeak.compare_exchange_weak (previous,
                                                          std::max (blockPeak, (float) (previous * decay))))
    {
    }

    const int count = modeInEffect ? s.bandCount : filterBankEngine->banks[filterBankEngine->activeBank].count;
    for (int k = 0; k < maxBands; ++k)
    {
        auto& meter = published.bandMeter[(size_t) k];
        if (k >= count)
            meter.store (0.0f);
        else if (modeInEffect)
            meter.store (bandPeaks[k]);
        else
            meter.store (std::max (meter.load(), bandPeaks[k]));
    }
}
} // namespace sibilo
