// libFuzzer target for loading saved states: whatever bytes a host or a damaged
// project hands the plug-in, loading must neither crash, hang, read out of bounds
// nor leave a setting outside its range.
//
//   sibilo_state_fuzzer --write-corpus DIR   writes the seed corpus and exits
//   sibilo_state_fuzzer -runs=N DIR          fuzzes from it

#include "processor/ParameterLayout.h"
#include "processor/SibiloProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Created once and never destroyed: libFuzzer ends with exit(), and tearing JUCE
// down from static destructors would race its own shutdown objects.
sibilo::SibiloProcessor* processor = nullptr;

void writeSeed (const juce::File& dir, const juce::String& name, const juce::MemoryBlock& block)
{
    dir.getChildFile (name).replaceWithData (block.getData(), block.getSize());
}

juce::MemoryBlock wrapXml (const juce::String& text)
{
    juce::MemoryBlock block;
    if (const auto xml = juce::parseXML (text))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// Valid states, states of earlier versions that need migrating, and a few near misses.
void writeCorpus (const juce::File& dir)
{
    dir.createDirectory();
    sibilo::SibiloProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    writeSeed (dir, "defaults.state", block);

    p.uiLanguage.setRawValue (2);
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (0.37f);
    p.getStateInformation (block);
    writeSeed (dir, "changed-japanese.state", block);

    juce::String early = "<VestralSibiloState uiLanguage=\"zh\">";
    early << "<PARAM id=\"bands\" value=\"200\"/><PARAM id=\"start\" value=\"120\"/>";
    for (int n = 1; n <= 64; ++n)
        early << "<PARAM id=\"bandGain" << n << "\" value=\"-6\"/>";
    early << "<PARAM id=\"bandGain0\" value=\"1\"/><PARAM id=\"bandGain200\" value=\"1\"/></VestralSibiloState>";
    writeSeed (dir, "early-version.state", wrapXml (early));

    writeSeed (dir, "band-count-text.state",
               wrapXml ("<vestralsibilostate><PARAM id=\"bands\" value=\"22.7\"/><PARAM id=\"gain\" "
                        "value=\"x\"/></vestralsibilostate>"));
    writeSeed (dir, "other-plugin.state", wrapXml ("<OtherState><PARAM id=\"bands\" value=\"3\"/></OtherState>"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    new juce::ScopedJuceInitialiser_GUI();

    for (int i = 1; i + 1 < *argc; ++i)
        if (std::strcmp ((*argv)[i], "--write-corpus") == 0)
        {
            writeCorpus (juce::File::getCurrentWorkingDirectory().getChildFile ((*argv)[i + 1]));
            std::_Exit (0);
        }

    processor = new sibilo::SibiloProcessor();
    processor->prepareToPlay (48000.0, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) std::min<size_t> (size, 1u << 24));

    // Whatever was loaded, every value is inside its range and the audio path copes.
    for (auto* parameter : processor->getParameters())
    {
        const float v = parameter->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }
    const auto language = processor->uiLanguage.rawValue();
    if (language < 0 || language > 2)
        std::abort();

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
