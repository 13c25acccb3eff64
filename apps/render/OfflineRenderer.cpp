/*
 * Runs the plug-in over a whole input without an audio device, in the role of a host. The
 * constructor checks the settings, agrees on a channel layout and prepares the processor; run then
 * pulls input through read, processes it block by block and hands the output to write. The
 * processor is borrowed and must outlive the renderer, which lends it a play head and takes that
 * back in the destructor. The latency read after preparing fixes the alignment for the whole run.
 */
#include "render/OfflineRenderer.h"

#include "render/Refusal.h"

#include <algorithm>
#include <stdexcept>

namespace sibilo::render
{
// A transport that is always playing, at the position of the block being processed.
class OfflineRenderer::PlayHead : public juce::AudioPlayHead
{
public:
    explicit PlayHead (double sampleRate)
        : rate (sampleRate)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / rate);
        info.setIsPlaying (true);
        return info;
    }

    // Set before each block and constant during it.
    int64_t position = 0;

private:
    double rate;
};

OfflineRenderer::OfflineRenderer (SibiloProcessor& p, double sampleRate, int numInputChannels, int hostBlockSize,
                                  TransportMode transportMode, int numOutputChannels)
    : processor (p),
      playHead (std::make_unique<PlayHead> (sampleRate)),
      rate (sampleRate),
      inputChannels (numInputChannels),
      numOutputs (numOutputChannels),
      blockSize (hostBlockSize),
      transport (transportMode)
{
    if (inputChannels != 1 && inputChannels != 2)
        throw Refusal ("the plug-in takes mono or stereo input, not " + std::to_string (inputChannels) + " channels");
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (! (rate >= minimumSampleRate && rate <= maximumSampleRate))
        throw Refusal ("the plug-in runs at " + std::to_string ((int) minimumSampleRate) + " to "
                       + std::to_string ((int) maximumSampleRate) + " Hz, not at " + juce::String (rate).toStdString()
                       + " Hz");
    if (blockSize < 1 || blockSize > maximumBlockSize)
        throw Refusal ("the block size must be 1 to " + std::to_string (maximumBlockSize));
    if (numOutputs != 1 && numOutputs != 2)
        throw Refusal ("the plug-in gives mono or stereo output, not " + std::to_string (numOutputs) + " channels");
    // The other three combinations pass, mono to stereo included.
    if (inputChannels == 2 && numOutputs == 1)
        throw Refusal ("the plug-in turns stereo input into stereo output only; it has no stereo-to-mono layout");

    const auto channelSet = [] (int channels) {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (inputChannels));
    layout.outputBuses.add (channelSet (numOutputs));
    // The layout has to be settled before prepareToPlay, where the processor sets itself up for
    // its channels.
    if (! processor.setBusesLayout (layout))
        throw std::runtime_error ("the plug-in refused the "
                                  + layout.getMainInputChannelSet().getDescription().toStdString() + " to "
                                  + layout.getMainOutputChannelSet().getDescription().toStdString() + " layout");

    // Offline mode, rate and play head are all in place before prepareToPlay, so the processor can
    // rely on them there. The latency is read afterwards, as preparing may change it.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.setPlayHead (playHead.get());
    processor.prepareToPlay (rate, blockSize);
    latency = processor.getLatencySamples();

    // Allocated once at the full block size; run works on views of it.
    buffer.setSize (getNumBufferChannels(), blockSize);
}

OfflineRenderer::~OfflineRenderer()
{
    processor.releaseResources();
    // The play head is destroyed with this object, so the processor must not keep a pointer to it.
    processor.setPlayHead (nullptr);
}

void OfflineRenderer::processBlock (juce::AudioBuffer<float>& block, int64_t position)
{
    // Moved first, because the processor may ask for the position from within processBlock.
    playHead->position = position;
    processor.processBlock (block, midi);
}

// Returns false when progress asks to stop; output already written stays written. With plain
// transport, latency 100, 1000 input samples, no tail and blocks of 512, it processes 1100 samples
// as 512, 512 and 76, and writes 412, 512 and 76, which is 1000 again.
bool OfflineRenderer::run (int64_t inputLength, int64_t tailLength, const ReadInput& read, const WriteOutput& write,
                           const Progress& progress)
{
    // Plain: the input starts at position 0 and the latency is dropped from the output.
    // Compensated: the input is read ahead by the latency and nothing is dropped.
    const bool compensated = transport == TransportMode::compensated;
    const int64_t readAhead = compensated ? latency : 0;
    const int64_t dropped = compensated ? 0 : latency;

    const int64_t outputLength = inputLength + tailLength;
    const int64_t processedLength = outputLength + dropped;

    for (int64_t position = 0; position < processedLength;)
    {
        const int n = (int) std::min<int64_t> (blockSize, processedLength - position);
        // A view of the first n samples, not a copy. It still holds the previous block's output,
        // so it is cleared; whatever read does not fill is then silence.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        block.clear();

        const int64_t inputPosition = position + readAhead;
        // For 1000 input samples and blocks of 512, position 512 still has 488 to read and
        // position 1024 has none, so read is not called in the tail.
        const auto inputSamples = (int) std::clamp<int64_t> (inputLength - inputPosition, 0, n);
        if (inputSamples > 0)
            read (block, inputSamples, inputPosition);

        processBlock (block, position);

        // A host compensates for the latency it was told at prepare time; a change
        // mid-render would misalign everything after it.
        if (processor.getLatencySamples() != latency)
            throw std::runtime_error ("the plug-in changed its latency from " + std::to_string (latency) + " to "
                                      + std::to_string (processor.getLatencySamples()) + " samples during the render");

        // Latency can span several blocks: 1200 samples at 512 a block skip 512, 512 and 176, and
        // the first two blocks write nothing.
        const auto skip = (int) std::clamp<int64_t> (dropped - position, 0, n);
        if (n > skip)
            write (block, skip, n - skip);

        position += n;
        // Counts output samples only, so it stays at 0 while the latency is being dropped and ends
        // at outputLength.
        if (progress && ! progress (std::max<int64_t> (0, position - dropped), outputLength))
            return false;
    }
    return true;
}
} // namespace sibilo::render
