#pragma once

#include "render/OfflineRenderer.h"
#include "render/ParameterText.h"
#include "render/RenderJob.h"

#include <memory>
#include <mutex>

namespace sibilo::python
{
// The processor as a host streams it: blocks of any length in, the same number of
// frames out (delayed by the latency), the transport playing from 0 and advancing
// with every frame. The first block's channels decide the stream's layout. Settings
// and states given before the first block are in effect from its first sample
// (the processor is prepared again before it); later ones change the running stream
// as host automation does. Every call is serialised, so threads can share an object.
// Bad requests throw render::Refusal.
class StreamingProcessor
{
public:
    // outputChannels 0: as many as the input has.
    StreamingProcessor (double sampleRate, int maxBlock, int outputChannels);
    ~StreamingProcessor();

    render::AppliedSetting set (const juce::String& id, const juce::String& valueText);
    void loadState (const juce::MemoryBlock& state, const juce::String& origin);
    juce::MemoryBlock getState();
    int getLatencySamples();
    double getSampleRate() const noexcept { return rate; }
    int getMaxBlock() const noexcept { return maxBlock; }

    // Clears every filter and carrier and puts the transport back at 0, as a freshly
    // made processor with the same settings; the next block may have other channels.
    void reset();

    // Frees the processor; every later call is refused.
    void close();

    // The output channels for input of `inputChannels`; refuses a layout the plug-in lacks.
    int outputChannelsFor (int inputChannels) const;

    // `frames` frames of interleaved input into as many of interleaved output.
    void process (const float* input, int64_t frames, int inputChannels, float* output);

private:
    void checkOpen() const;
    void prepare (int inputChannels);

    std::mutex lock;
    double rate;
    int maxBlock;
    int requestedOutputs;

    decltype (render::makeProcessor()) processor;
    std::unique_ptr<render::OfflineRenderer> renderer; // released before the processor goes
    juce::AudioBuffer<float> buffer;
    int preparedInputs = 0;
    bool needsPrepare = false;
    bool started = false; // a frame has been processed since the last prepare
    int64_t position = 0;
};
} // namespace sibilo::python
