/*
 * Collects named state blobs, some saved by a live processor and others built from handwritten
 * XML. One processor serves both saved seeds, so the defaults must be captured before anything is
 * changed.
 */
#include "support/StateCorpus.h"

#include "processor/SibiloProcessor.h"

namespace sibilo::testing
{
namespace
{
juce::MemoryBlock wrapXml (const juce::String& text)
{
    juce::MemoryBlock block;
    // Text that does not parse yields an empty block, not an error.
    if (const auto xml = juce::parseXML (text))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

std::vector<std::pair<juce::String, juce::MemoryBlock>> seedStates()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> seeds;
    SibiloProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    seeds.emplace_back ("defaults.state", block);

    p.uiLanguage.setRawValue (2);
    // Parameters take normalised values, so 0.37 is valid for each whatever its real range.
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (0.37f);
    p.getStateInformation (block);
    seeds.emplace_back ("changed-japanese.state", block);

    juce::String early = "<VestralSibiloState uiLanguage=\"zh\">";
    early << "<PARAM id=\"bands\" value=\"200\"/><PARAM id=\"start\" value=\"120\"/>";
    for (int n = 1; n <= 64; ++n)
        early << "<PARAM id=\"bandGain" << n << "\" value=\"-6\"/>";
    // Indices 0 and 200 fall just outside the run of 1 to 64 written above.
    early << "<PARAM id=\"bandGain0\" value=\"1\"/><PARAM id=\"bandGain200\" value=\"1\"/></VestralSibiloState>";
    seeds.emplace_back ("early-version.state", wrapXml (early));

    // A fractional band count and a gain that is not a number.
    seeds.emplace_back ("band-count-text.state",
                        wrapXml ("<vestralsibilostate><PARAM id=\"bands\" value=\"22.7\"/><PARAM id=\"gain\" "
                                 "value=\"x\"/></vestralsibilostate>"));
    seeds.emplace_back ("other-plugin.state", wrapXml ("<OtherState><PARAM id=\"bands\" value=\"3\"/></OtherState>"));
    return seeds;
}
} // namespace sibilo::testing
