#pragma once

#include "render/OfflineRenderer.h"
#include "render/RenderJob.h"

#include <functional>
#include <memory>
#include <vector>

namespace sibilo::python
{
// One whole signal in memory through the renderer's own render loop: a processor of
// its own, the settings applied as the renderer applies them (state, then each
// assignment), then OfflineRenderer with the settings' block size, transport and tail.
// Frames are interleaved channels. Construction refuses (render::Refusal) a rate,
// layout, block size, tail, state or setting the renderer would refuse.
class WholeRender
{
public:
    WholeRender (double sampleRate, int inputChannels, int outputChannels, const render::RenderSettings& settings);
    ~WholeRender();

    // The remarks the renderer prints as notes (a value snapped to its step).
    const std::vector<juce::String>& getNotes() const noexcept { return notes; }

    int getLatencySamples() const noexcept { return renderer->getLatencySamples(); }

    // The input's length plus the tail, as the renderer writes it.
    int64_t outputFramesFor (int64_t inputFrames) const noexcept { return inputFrames + tailFrames; }

    // Renders `frames` input frames into outputFramesFor (frames) output frames.
    // Returns false when `keepGoing` (asked between blocks) stopped it.
    bool run (const float* input, int64_t frames, float* output, const std::function<bool()>& keepGoing);

private:
    decltype (render::makeProcessor()) processor;
    std::unique_ptr<render::OfflineRenderer> renderer; // released before the processor goes
    std::vector<juce::String> notes;
    int inputChannels;
    int outputChannels;
    int64_t tailFrames = 0;
};
} // namespace sibilo::python
