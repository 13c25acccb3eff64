#pragma once

#include "processor/SibiloProcessor.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace sibilo::render
{
// Where the transport stands relative to the input. The output lines up with the
// input either way; what differs is which input sample the plug-in is given at a
// transport position, and so where transport-locked noise ("Fixed-seed pink") lies.
enum class TransportMode
{
    // Position p carries input sample p: every input sample is processed and the noise
    // starts with the input's first sample. The first L output samples the plug-in
    // returns (L its latency) are dropped.
    plain,
    // As a latency-compensating host bounces from position 0: position p carries input
    // sample p + L and the plug-in's output at p is output sample p. The first L input
    // samples are never processed, so the first L output samples are the plug-in
    // starting up, as in such a bounce.
    compensated
};

// Runs the plug-in's processor over a whole signal the way a host renders offline:
// fixed-size blocks (the last one shorter), a transport that plays from position 0,
// and the reported latency compensated so that the output lines up with the input.
class OfflineRenderer
{
public:
    // What the renderer's files hold: stereo, whatever the input.
    static constexpr int outputChannels = 2;
    static constexpr int maximumBlockSize = 65536;

    // The host rates the plug-in runs at; it would treat others as the nearest of these.
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 384000.0;

    // Fills channels [0, input channels) of `block` with `numSamples` input samples
    // from `position` on. The rest of the block is already silent.
    using ReadInput = std::function<void (juce::AudioBuffer<float>& block, int numSamples, int64_t position)>;

    // Takes the next `numSamples` aligned output samples, every output channel,
    // starting at `offset` within `block`.
    using WriteOutput = std::function<void (const juce::AudioBuffer<float>& block, int offset, int numSamples)>;

    // Told how many output samples are done of how many; returning false stops the render.
    using Progress = std::function<bool (int64_t done, int64_t total)>;

    // Chooses the layout (mono or stereo in, as the input has; stereo out unless a mono
    // input asks for mono out), sets the host rate and block size, attaches the
    // transport and prepares the processor. Parameters set before this are in effect
    // from the first sample.
    OfflineRenderer (SibiloProcessor& processor, double sampleRate, int inputChannels, int blockSize,
                     TransportMode transport = TransportMode::plain, int numOutputChannels = outputChannels);
    ~OfflineRenderer();

    int getLatencySamples() const noexcept { return latency; }
    int getNumOutputChannels() const noexcept { return numOutputs; }

    // The channels a block handed to processBlock has: the larger of input and output.
    int getNumBufferChannels() const noexcept { return std::max (inputChannels, numOutputs); }

    // One block at transport position `position`, in place, as run() processes each of
    // its blocks; for front ends that stream instead of rendering a whole signal.
    void processBlock (juce::AudioBuffer<float>& block, int64_t position);

    // Produces inputLength + tailLength output samples aligned with the input, as the
    // transport mode says; silence is fed after the input for the tail and to flush
    // the latency out. Returns false when the progress callback stopped it.
    bool run (int64_t inputLength, int64_t tailLength, const ReadInput& read, const WriteOutput& write,
              const Progress& progress = {});

private:
    class PlayHead;

    SibiloProcessor& processor;
    std::unique_ptr<PlayHead> playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate;
    int inputChannels;
    int numOutputs;
    int blockSize;
    TransportMode transport;
    int latency = 0;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};
} // namespace sibilo::render
