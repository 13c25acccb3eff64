#pragma once

#include "engine/core/BandRunner.h"
#include "engine/core/VoiceCore.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/pipeline/BypassMixer.h"
#include "engine/pipeline/FixedSeedTransport.h"
#include "engine/pipeline/LayoutDesigner.h"
#include "engine/pipeline/PublishedValues.h"
#include "engine/resampler/SampleRateConverter.h"
#include "engine/settings/EngineSettings.h"
#include "engine/spectral/SpectralEngine.h"

#include <cstdint>
#include <memory>

namespace sibilo
{
// What the pipeline needs from whoever hosts it: the parameters and the latency the
// host has been told.
class PipelineHost
{
public:
    virtual ~PipelineHost() = default;
    virtual EngineSettings snapshotSettings() const = 0;
    virtual int getLatencySamples() const = 0;
    virtual void setLatencySamples (int samples) = 0;

    // True while the host renders offline (no deadline): layouts are then designed
    // within the block that needs them, so that renders stay exact and repeatable.
    virtual bool isNonRealtime() const = 0;
};

// One host block as the processor receives it.
struct AudioBlock
{
    float* const* channels = nullptr;
    int numChannels = 0; // channels in the buffer
    int numSamples = 0;
    int numInputChannels = 0;  // of the processor's layout
    int numOutputChannels = 0; // of the processor's layout
    bool isClear = false;      // the buffer is flagged as holding only silence
    double hostSampleRate = 48000.0;
};

// The audio path of the plug-in: settings application, the per-block updates,
// chunking, rate conversion, the core, the latency-matched bypass and the meters.
class BlockPipeline
{
public:
    static constexpr int chunkSize = 256;

    BlockPipeline (PipelineHost& host, PublishedValues& published, uint32_t initialSeedCounter);
    ~BlockPipeline();

    // Sizes every buffer for the host rate, then applies the current settings. May allocate.
    void prepareToPlay (double sampleRate);

    // Re-applies the current parameters: new seed, restarted converters and dry path.
    void reset();

    // Puts a whole settings record into effect: internal rate, both engines prepared
    // and reseeded, transport tracking and dry path restarted, latency recomputed.
    void applySettings (const EngineSettings& settings) noexcept;

    // Processes one block in place. Allocates nothing and takes no lock.
    void process (const AudioBlock& block, bool hostBypass, const TransportState& transport) noexcept;

    // What a real-time block put into effect from the designer, besides its audio.
    enum class Installed
    {
        nothing,
        bankLayout,     // a filter-bank layout, crossfaded in
        carrierWidths,  // carrier widths of the layout in effect, ramped in
        spectralLayout, // a spectral layout, the analysis restarted
        engineSwitch,   // the other mode or analysis size, configured and reseeded
        wholeSettings,  // another internal rate: every setting applied again
    };

    // The pipeline's state as tests and the benchmark read it.
    struct View
    {
        bool prepared;
        double hostRate;
        double internalRate;
        double ratio; // internal over host rate
        bool resampling;
        int tapCount;      // of the down converter
        int historyLength; // of the down converter
        int dryDelayCapacity;
        bool spectralMode; // the engine in effect
        uint32_t seedCounter;
        Installed lastInstalled; // by the last block
        const FilterBankEngine& filterBank;
        const SpectralEngine& spectral;
        const SincTable& sinc;
    };
    View view() const noexcept;

    // The latency in host samples that the current engine state implies.
    int computeLatency() const noexcept;

    // Which vector kernels run: this processor's widest by default, or any set it runs
    // (kernelSetNamed, for comparisons), from the next prepareToPlay on. nullptr runs
    // the band work as straightforward per-sample code, the reference the kernels are
    // tested against; the transforms and converters then keep the widest set.
    void setKernels (const KernelSet* set) noexcept;

    // The designer thread's key for these settings, and whether the engine in effect has it.
    LayoutKey wantedLayout (const EngineSettings& engineSettings) const noexcept;
    bool layoutInEffect (const LayoutKey& key) const noexcept;

private:
    double internalRateFor (const EngineSettings& s) const noexcept;
    void applyRate (const EngineSettings& settings) noexcept;
    void finishApplying (const EngineSettings& settings) noexcept;
    void followDesigns (const EngineSettings& snapshot, const EngineSettings& s) noexcept;
    bool install (const LayoutDesign& design, const LayoutKey& wanted, const EngineSettings& snapshot,
                  const EngineSettings& s) noexcept;
    void publishSpectralValues() noexcept;
    void restartEngineInEffect (uint32_t seed) noexcept;
    void updateLatency() noexcept;
    void switchModeOrSize (const EngineSettings& s) noexcept;
    void restartAfterSwitch (const EngineSettings& s) noexcept;
    void processChunk (const AudioBlock& block, int start, int n, const VoiceCoreContext& core, float widthTarget,
                       bool bypass) noexcept;
    void publishMeters (const AudioBlock& block, const float* bandPeaks) noexcept;

    PipelineHost& host;
    PublishedValues& published;

    std::unique_ptr<FilterBankEngine> filterBankEngine;
    std::unique_ptr<SpectralEngine> spectralEngine;
    std::unique_ptr<BandWorkspace> bandWorkspace;
    const KernelSet* bandKernels = nullptr; // null: the per-sample reference
    const KernelSet* kernels = nullptr;     // transforms and converters

    // Designs made off the audio thread while the host plays in real time.
    std::unique_ptr<LayoutDesigner> designer;
    const LayoutDesign* designWaiting = nullptr; // finished but not yet installable
    LayoutKey lastPosted;
    bool anyPosted = false;
    Installed lastInstalled = Installed::nothing;

    bool prepared = false;
    double hostRateHz = 48000.0;
    double internalRateHz = 48000.0;
    double ratio = 1.0;
    bool resamplingActive = false;
    double smoothingCoef = 0.0; // 20 ms at the host rate

    SincTable sinc;
    DownConverter down;
    UpConverter up;
    InternalChunk internal;

    InputStage inputStage;
    BypassMixer bypassMixer;
    bool spectralInEffect = false;
    FixedSeedTransport transportFollower;
    SeedSource seeds;
};
} // namespace sibilo
