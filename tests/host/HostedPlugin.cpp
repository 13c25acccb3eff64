#include "HostedPlugin.h"

#include <cstdlib>

namespace sibilo::hosttest
{
namespace
{
juce::String loadError;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String location;
    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        // The built bundle, or an installed one (the install test points here).
        const char* installed = std::getenv ("SIBILO_VST3_PATH");
        location = installed != nullptr ? juce::String (installed) : juce::String (SIBILO_VST3_PATH);
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        location = SIBILO_LV2_URI;

        // JUCE's LV2 hosting knows only the bundles in the folders it was asked to search.
        const juce::FileSearchPath folders (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}));
        pluginFormat->searchPathsForPlugins (folders, false, false);
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, location);
    if (found.isEmpty())
    {
        loadError = "no plug-in found at " + location;
        return nullptr;
    }

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    loadError = error;
    return instance;
}

juce::String lastLoadError()
{
    return loadError;
}
} // namespace sibilo::hosttest
