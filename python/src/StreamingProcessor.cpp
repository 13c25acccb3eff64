#include "StreamingProcessor.h"

#include "render/Refusal.h"

#include <algorithm>

namespace sibilo::python
{
StreamingProcessor::StreamingProcessor (double sampleRate, int maximumBlock, int outputChannels)
    : rate (sampleRate),
      maxBlock (maximumBlock),
      requestedOutputs (outputChannels),
      processor (render::makeProcessor())
{
    if (outputChannels < 0 || outputChannels > 2)
        throw render::Refusal ("the plug-in gives mono or stereo output, not " + std::to_string (outputChannels)
                               + " channels");
    // Prepared at once, so that the rate and block size are checked here and the
    // latency can be read before the first block; mono unless mono output asks otherwise.
    prepare (outputChannels == 1 ? 1 : 2);
}

StreamingProcessor::~StreamingProcessor()
{
    close();
}

void StreamingProcessor::checkOpen() const
{
    if (processor == nullptr)
        throw render::Refusal ("the Processor is closed");
}

void StreamingProcessor::prepare (int inputChannels)
{
    renderer.reset();
    renderer = std::make_unique<render::OfflineRenderer> (
        *processor, rate, inputChannels, maxBlock, render::TransportMode::plain, outputChannelsFor (inputChannels));
    buffer.setSize (renderer->getNumBufferChannels(), maxBlock);
    preparedInputs = inputChannels;
    needsPrepare = false;
    started = false;
    position = 0;
}

int StreamingProcessor::outputChannelsFor (int inputChannels) const
{
    if (inputChannels != 1 && inputChannels != 2)
        throw render::Refusal ("the plug-in takes mono or stereo input, not " + std::to_string (inputChannels)
                               + " channels");
    const int outputs = requestedOutputs == 0 ? inputChannels : requestedOutputs;
    if (inputChannels == 2 && outputs == 1)
        throw render::Refusal (
            "the plug-in turns stereo input into stereo output only; it has no stereo-to-mono layout");
    return outputs;
}

render::AppliedSetting StreamingProcessor::set (const juce::String& id, const juce::String& valueText)
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    const auto applied = render::setParameterFromText (processor->parameters, id, valueText);
    needsPrepare = needsPrepare || ! started;
    return applied;
}

void StreamingProcessor::loadState (const juce::MemoryBlock& state, const juce::String& origin)
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    render::loadState (*processor, state, origin);
    needsPrepare = needsPrepare || ! started;
}

juce::MemoryBlock StreamingProcessor::getState()
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

int StreamingProcessor::getLatencySamples()
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    if (needsPrepare)
        prepare (preparedInputs);
    return processor->getLatencySamples();
}

void StreamingProcessor::reset()
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    needsPrepare = true;
    started = false;
    position = 0;
}

void StreamingProcessor::close()
{
    const std::lock_guard<std::mutex> guard (lock);
    renderer.reset();
    processor.reset();
}

void StreamingProcessor::process (const float* input, int64_t frames, int inputChannels, float* output)
{
    const std::lock_guard<std::mutex> guard (lock);
    checkOpen();
    const int outputs = outputChannelsFor (inputChannels);
    if (frames == 0)
        return;

    if (started && inputChannels != preparedInputs)
        throw render::Refusal ("this stream has " + std::to_string (preparedInputs) + " input channel"
                               + (preparedInputs == 1 ? "" : "s") + ", the block " + std::to_string (inputChannels)
                               + "; reset() starts a new stream");
    if (! started && (needsPrepare || inputChannels != preparedInputs))
        prepare (inputChannels);
    started = true;

    for (int64_t done = 0; done < frames;)
    {
        const int n = (int) std::min<int64_t> (maxBlock, frames - done);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        block.clear();
        for (int ch = 0; ch < inputChannels; ++ch)
        {
            auto* destination = block.getWritePointer (ch);
            const float* source = input + done * inputChannels + ch;
            for (int i = 0; i < n; ++i)
                destination[i] = source[(int64_t) i * inputChannels];
        }

        renderer->processBlock (block, position);

        for (int ch = 0; ch < outputs; ++ch)
        {
            const float* source = block.getReadPointer (ch);
            float* destination = output + done * outputs + ch;
            for (int i = 0; i < n; ++i)
                destination[(int64_t) i * outputs] = source[i];
        }
        position += n;
        done += n;
    }
}
} // namespace sibilo::python
