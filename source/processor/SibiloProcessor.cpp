#include "processor/SibiloProcessor.h"

#include "editor/SibiloEditor.h"
#include "processor/ParameterLayout.h"

namespace sibilo
{
SibiloProcessor::SibiloProcessor()
    : juce::AudioProcessor (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput ("Noise", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VestralSibiloState", createParameterLayout())
{
    namespace id = ParameterIds;
    const auto rawValue = [this] (const juce::String& parameterId) {
        auto* value = parameters.getRawParameterValue (parameterId);
        jassert (value != nullptr);
        return value;
    };

    raw.bands = rawValue (id::bands);
    raw.start = rawValue (id::start);
    raw.end = rawValue (id::end);
    raw.inputWidth = rawValue (id::inputWidth);
    raw.outputWidth = rawValue (id::outputWidth);
    raw.attack = rawValue (id::attack);
    raw.release = rawValue (id::release);
    raw.gain = rawValue (id::gain);
    raw.bypass = rawValue (id::bypass);
    for (int n = 1; n <= maxBands; ++n)
        raw.bandGain[(size_t) n - 1] = rawValue (bandGainId (n));
    raw.mode = rawValue (id::mode);
    raw.fftFrame = rawValue (id::fftFrame);
    raw.carrier = rawValue (id::carrier);
    raw.carrierBandwidth = rawValue (id::carrierBandwidth);
    raw.fftLowMs = rawValue (id::fftLowMs);
    raw.sampleRate = rawValue (id::sampleRate);
    raw.bitDepth = rawValue (id::bitDepth);

    const auto firstSeed = (uint32_t) juce::Random::getSystemRandom().nextInt();
    pipeline = std::make_unique<BlockPipeline> (bridge, published, firstSeed);
}

SibiloProcessor::~SibiloProcessor() = default;

EngineSettings SibiloProcessor::snapshotSettings() const
{
    RawParameterValues v;
    v.bands = raw.bands->load();
    v.start = raw.start->load();
    v.end = raw.end->load();
    v.inputWidth = raw.inputWidth->load();
    v.outputWidth = raw.outputWidth->load();
    v.attack = raw.attack->load();
    v.release = raw.release->load();
    v.gain = raw.gain->load();
    for (size_t i = 0; i < maxBands; ++i)
        v.bandGain[i] = raw.bandGain[i]->load();
    v.bypass = raw.bypass->load();
    v.mode = raw.mode->load();
    v.fftFrame = raw.fftFrame->load();
    v.carrier = raw.carrier->load();
    v.fftLowMs = raw.fftLowMs->load();
    v.sampleRate = raw.sampleRate->load();
    v.bitDepth = raw.bitDepth->load();
    v.carrierBandwidth = raw.carrierBandwidth->load();
    return convertSettings (v);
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
    midi.clear();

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

    AudioBlock block;
    block.channels = buffer.getArrayOfWritePointers();
    block.numChannels = buffer.getNumChannels();
    block.numSamples = buffer.getNumSamples();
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
