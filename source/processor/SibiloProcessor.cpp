/*
 * Connects the host to the engine: parameters and transport go in, and audio is processed in the
 * host's own buffer. Both audio callbacks, normal and bypassed, end in runPipeline, which packs
 * the buffer and transport into plain structures for the BlockPipeline. The pipeline is given
 * HostBridge as its way back to the settings and latency, so the bridge is made first. Settings
 * are gathered by walking the same parameter table that the constructor used to look up the
 * parameters. The remaining methods mostly answer the host's questions with fixed values.
 */
#include "processor/SibiloProcessor.h"

#include "editor/SibiloEditor.h"
#include "engine/pipeline/BlockPipeline.h"
#include "engine/settings/SettingsLayers.h"
#include "processor/ParameterLayout.h"

namespace sibilo
{
// Lets the engine ask for the parameters and report its latency without knowing the processor.
class SibiloProcessor::HostBridge : public PipelineHost
{
public:
    explicit HostBridge (SibiloProcessor& p)
        : owner (p)
    {
    }
    EngineSettings snapshotSettings() const override { return owner.snapshotSettings(); }
    int getLatencySamples() const override { return owner.getLatencySamples(); }
    void setLatencySamples (int samples) override { owner.setLatencySamples (samples); }
    bool isNonRealtime() const override { return owner.isNonRealtime(); }

private:
    SibiloProcessor& owner;
};

SibiloProcessor::SibiloProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Noise", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VestralSibiloState", createParameterLayout())
{
    const auto& table = parameterTable();
    // Serves only to learn which entries have a slot; its values are not used here.
    RawParameterValues probe;
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i].rawSlot (probe) == nullptr)
            continue; // the engine never reads the legacy FFT size
        engineParameters[i] = parameters.getParameter (juce::String (table[i].id));
        jassert (engineParameters[i] != nullptr);
    }

    // The cast keeps all 32 bits; a negative number becomes its unsigned counterpart.
    const auto firstSeed = (uint32_t) juce::Random::getSystemRandom().nextInt();
    bridge = std::make_unique<HostBridge> (*this);
    pipeline = std::make_unique<BlockPipeline> (*bridge, published, firstSeed);
}

SibiloProcessor::~SibiloProcessor() = default;

EngineSettings SibiloProcessor::snapshotSettings() const
{
    const auto& table = parameterTable();
    RawParameterValues values;
    // Applies the same slot test as the constructor, so a pointer is read only where one was
    // looked up.
    for (size_t i = 0; i < table.size(); ++i)
        if (auto* slot = table[i].rawSlot (values))
        {
            // Lock-free: the normalised value is one atomic; denormalised exactly as the
            // value tree's raw value is.
            const auto* parameter = engineParameters[i];
            *slot = parameter->convertFrom0to1 (parameter->getValue());
        }
    return convertSettings (values);
}

const juce::String SibiloProcessor::getName() const
{
    return "Vestral Sibilo";
}

void SibiloProcessor::prepareToPlay (double sampleRate, int)
{
    pipeline->prepareToPlay (sampleRate);
}

void SibiloProcessor::releaseResources() {}

void SibiloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runPipeline (buffer, midi, false);
}

void SibiloProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runPipeline (buffer, midi, true);
}

void SibiloProcessor::runPipeline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypass)
{
    // The plugin produces no MIDI, and events left in this buffer could be passed on as its
    // output.
    midi.clear();

    // Each part may be missing: no play head, no position or no sample time. Whatever is absent
    // keeps the TransportState default, and the playing flag is set even without a time.
    TransportState transport;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            if (const auto time = position->getTimeInSamples())
            {
                transport.hasTime = true;
                transport.timeInSamples = *time;
            }
            transport.isPlaying = position->getIsPlaying();
        }

    // The block points into the host's buffer, so no samples are copied to build it.
    AudioBlock block;
    block.channels = buffer.getArrayOfWritePointers();
    block.numChannels = buffer.getNumChannels();
    block.numSamples = buffer.getNumSamples();
    // These can differ from the buffer's count: mono in and stereo out share a two-channel buffer
    // with one input channel.
    block.numInputChannels = getTotalNumInputChannels();
    block.numOutputChannels = getTotalNumOutputChannels();
    block.isClear = buffer.hasBeenCleared();
    block.hostSampleRate = getSampleRate();

    pipeline->process (block, hostBypass, transport);
}

double SibiloProcessor::getTailLengthSeconds() const
{
    return 60.0;
}

bool SibiloProcessor::acceptsMidi() const
{
    return false;
}

bool SibiloProcessor::producesMidi() const
{
    return false;
}

bool SibiloProcessor::isMidiEffect() const
{
    return false;
}

void SibiloProcessor::reset()
{
    pipeline->reset();
}

juce::AudioProcessorParameter* SibiloProcessor::getBypassParameter() const
{
    // JUCE then ties the host's bypass control to this parameter.
    return parameters.getParameter (ParameterIds::bypass);
}

juce::AudioProcessorEditor* SibiloProcessor::createEditor()
{
    return new SibiloEditor (*this);
}

bool SibiloProcessor::hasEditor() const
{
    return true;
}

int SibiloProcessor::getNumPrograms()
{
    // Some hosts cannot cope with zero programs, so one is reported.
    return 1;
}

int SibiloProcessor::getCurrentProgram()
{
    return 0;
}

void SibiloProcessor::setCurrentProgram (int) {}

const juce::String SibiloProcessor::getProgramName (int)
{
    return "Default";
}

void SibiloProcessor::changeProgramName (int, const juce::String&) {}

bool SibiloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Mono may stay mono or widen to stereo, while stereo must stay stereo. Any other input,
    // including a disabled bus, is refused.
    if (in == juce::AudioChannelSet::mono())
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();

    if (in == juce::AudioChannelSet::stereo())
        return out == juce::AudioChannelSet::stereo();

    return false;
}
} // namespace sibilo

// The entry point JUCE's format wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new sibilo::SibiloProcessor();
}
