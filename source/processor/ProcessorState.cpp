// Saving and loading the processor's state: the parameter tree and the interface
// language, in the form StatePersistence reads.

#include "processor/SibiloProcessor.h"
#include "processor/StatePersistence.h"

namespace sibilo
{
void SibiloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.setProperty (StatePersistence::languageAttribute, uiLanguageCode (uiLanguage.get()), nullptr);

    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void SibiloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto loaded = StatePersistence::readState (data, sizeInBytes);
    if (! loaded)
        return;

    uiLanguage.set (loaded->language);
    parameters.replaceState (loaded->tree);
}
} // namespace sibilo
