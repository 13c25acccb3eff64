#pragma once

#include "engine/pipeline/BlockPipeline.h"
#include "engine/settings/ParameterTable.h"
#include "engine/settings/SettingsLayers.h"

#include <vector>

namespace sibilo::testing
{
// A host for the pipeline alone: settings are set directly, latency reports are counted.
class FakePipelineHost : public PipelineHost
{
public:
    FakePipelineHost()
        : settings (convertSettings (defaultRawValues()))
    {
    }

    EngineSettings snapshotSettings() const override { return settings; }
    int getLatencySamples() const override { return latency; }
    void setLatencySamples (int samples) override
    {
        latency = samples;
        ++latencyReports;
    }

    // Offline unless a test says otherwise: layouts are then designed within the block.
    bool isNonRealtime() const override { return nonRealtime; }

    EngineSettings settings;
    int latency = 0;
    int latencyReports = 0;
    bool nonRealtime = true;
};

// A pipeline with its host and published values, ready to process stereo blocks.
struct PipelineRig
{
    explicit PipelineRig (uint32_t seedCounter = 12345u)
        : pipeline (host, published, seedCounter)
    {
    }

    void prepare (double rate) { pipeline.prepareToPlay (rate); }

    // Processes left/right in place as one block.
    void process (std::vector<float>& left, std::vector<float>& right, bool hostBypass = false,
                  TransportState transport = {}, int inputChannels = 2, int outputChannels = 2)
    {
        float* channels[2] = { left.data(), right.data() };
        AudioBlock block;
        block.channels = channels;
        block.numChannels = outputChannels == 1 && inputChannels == 1 ? 1 : 2;
        block.numSamples = (int) left.size();
        block.numInputChannels = inputChannels;
        block.numOutputChannels = outputChannels;
        block.hostSampleRate = pipeline.view().hostRate;
        pipeline.process (block, hostBypass, transport);
    }

    FakePipelineHost host;
    PublishedValues published;
    BlockPipeline pipeline;
};

} // namespace sibilo::testing
