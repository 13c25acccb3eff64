#include "WholeRender.h"

#include "render/CommandLine.h"
#include "render/Refusal.h"

#include <cmath>

namespace sibilo::python
{
WholeRender::WholeRender (double sampleRate, int numInputChannels, int numOutputChannels,
                          const render::RenderSettings& settings)
    : processor (render::makeProcessor()),
      inputChannels (numInputChannels),
      outputChannels (numOutputChannels)
{
    if (! (settings.tailSeconds >= 0.0 && settings.tailSeconds <= render::maximumTailSeconds))
        throw render::Refusal ("the tail takes seconds from 0 to " + std::to_string ((int) render::maximumTailSeconds)
                               + ", not " + juce::String (settings.tailSeconds).toStdString());

    render::applyRenderSettings (*processor, settings, [this] (const juce::String& note) { notes.push_back (note); });
    renderer = std::make_unique<render::OfflineRenderer> (*processor, sampleRate, inputChannels, settings.blockSize,
                                                          settings.transport, outputChannels);
    // The renderer's own rounding, so that lengths agree to the sample.
    tailFrames = (int64_t) std::llround (settings.tailSeconds * sampleRate);
}

WholeRender::~WholeRender() = default;

bool WholeRender::run (const float* input, int64_t frames, float* output, const std::function<bool()>& keepGoing)
{
    int64_t written = 0;
    return renderer->run (
        frames, tailFrames,
        [&] (juce::AudioBuffer<float>& block, int n, int64_t position) {
            for (int ch = 0; ch < inputChannels; ++ch)
            {
                auto* destination = block.getWritePointer (ch);
                const float* source = input + position * inputChannels + ch;
                for (int i = 0; i < n; ++i)
                    destination[i] = source[(int64_t) i * inputChannels];
            }
        },
        [&] (const juce::AudioBuffer<float>& block, int offset, int n) {
            for (int ch = 0; ch < outputChannels; ++ch)
            {
                const float* source = block.getReadPointer (ch, offset);
                float* destination = output + written * outputChannels + ch;
                for (int i = 0; i < n; ++i)
                    destination[(int64_t) i * outputChannels] = source[i];
            }
            written += n;
        },
        [&] (int64_t, int64_t) { return ! keepGoing || keepGoing(); });
}
} // namespace sibilo::python
