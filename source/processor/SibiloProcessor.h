#pragma once

#include "engine/pipeline/PublishedValues.h"
#include "engine/settings/EngineSettings.h"
#include "engine/settings/ParameterTable.h"
#include "processor/UiLanguage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace sibilo
{
class BlockPipeline;

class SibiloProcessor : public juce::AudioProcessor
{
public:
    SibiloProcessor();
    ~SibiloProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // --- What the editor and the tools see of the processor (any thread) ---

    // Reads every engine-relevant parameter once, lock-free.
    EngineSettings snapshotSettings() const;

    // The largest output level since the last take, then 0.
    float takeOutputPeak() noexcept { return published.takeOutputPeak(); }

    // A band's meter: in filter-bank mode the largest level since the last take
    // (taken and reset), in spectral mode the last block's level (only read).
    float takeBandMeter (int band, bool spectralMode) noexcept { return published.takeBandMeter (band, spectralMode); }

    // How many bands the engine in effect is running (the filter bank's active bank
    // keeps its old count until a re-designed bank has faded in).
    int getActiveBandCount() const noexcept { return published.activeBandCount.load(); }

    float getInternalRateHz() const noexcept { return published.internalRateHz.load(); }
    float getSpectralDelayMs() const noexcept { return published.spectralDelayMs.load(); }
    int getSpectralTaps() const noexcept { return published.spectralTaps.load(); }

    juce::AudioProcessorValueTreeState parameters;
    UiLanguageSetting uiLanguage;

    // --- For tests and tools that drive the engine directly (audio thread only) ---
    BlockPipeline& getPipeline() noexcept { return *pipeline; }
    PublishedValues& getPublishedValues() noexcept { return published; }

private:
    class HostBridge;
    void runPipeline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypass);

    PublishedValues published;

    // Every parameter the engine reads, in host order (none for the legacy fftSize). Its
    // value is read from the parameter itself, not from the value tree's raw value: that
    // follows only through listener notification, which a host's change made on the audio
    // thread defers to the message thread.
    std::array<juce::RangedAudioParameter*, parameterCount> engineParameters {};

    std::unique_ptr<HostBridge> bridge;
    std::unique_ptr<BlockPipeline> pipeline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibiloProcessor)
};
} // namespace sibilo
