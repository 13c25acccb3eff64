#pragma once

#include "engine/pipeline/BlockPipeline.h"
#include "engine/pipeline/PublishedValues.h"
#include "engine/settings/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace sibilo
{
// The interface language, kept by the processor so that it survives the editor.
enum class UiLanguage : int32_t
{
    english = 0,
    chinese = 1,
    japanese = 2,
};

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

    // Reads every engine-relevant parameter once, lock-free; callable from any thread.
    EngineSettings snapshotSettings() const;

    BlockPipeline& getPipeline() noexcept { return *pipeline; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int32_t> uiLanguage { 0 };
    PublishedValues published;

private:
    // Lets the engine ask for the parameters and report its latency without knowing the processor.
    struct HostBridge : PipelineHost
    {
        explicit HostBridge (SibiloProcessor& p) : owner (p) {}
        EngineSettings snapshotSettings() const override { return owner.snapshotSettings(); }
        int getLatencySamples() const override { return owner.getLatencySamples(); }
        void setLatencySamples (int samples) override { owner.setLatencySamples (samples); }
        SibiloProcessor& owner;
    };

    void runPipeline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypass);

    struct RawValues
    {
        std::atomic<float>* bands = nullptr;
        std::atomic<float>* start = nullptr;
        std::atomic<float>* end = nullptr;
        std::atomic<float>* inputWidth = nullptr;
        std::atomic<float>* outputWidth = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* bypass = nullptr;
        std::array<std::atomic<float>*, maxBands> bandGain {};
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* fftFrame = nullptr;
        std::atomic<float>* carrier = nullptr;
        std::atomic<float>* carrierBandwidth = nullptr;
        std::atomic<float>* fftLowMs = nullptr;
        std::atomic<float>* sampleRate = nullptr;
        std::atomic<float>* bitDepth = nullptr;
    };
    RawValues raw;

    HostBridge bridge { *this };
    std::unique_ptr<BlockPipeline> pipeline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibiloProcessor)
};
} // namespace sibilo
