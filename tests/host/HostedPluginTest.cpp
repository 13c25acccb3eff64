#include "HostedPlugin.h"

#include <gtest/gtest.h>

using namespace sibilo::hosttest;

// What a VST3 host sees of the built plug-in: JUCE's own VST3 hosting loads the bundle.
TEST (HostVst3, LoadsWithItsNameParametersAndLayouts)
{
    auto plugin = loadPlugin (Format::vst3, 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << lastLoadError();

    EXPECT_EQ (plugin->getName(), "Vestral Sibilo");

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 145);
    const std::pair<int, const char*> names[] = {
        { 0, "Bands" },
        { 1, "Minimum channel frequency" },
        { 7, "Output gain" },
        { 8, "Bypass" },
        { 9, "Band 1 level" },
        { 72, "Band 64 level" },
        { 73, "Processing mode" },
        { 74, "Legacy FFT size (ignored)" },
        { 80, "Carrier bandwidth" },
        { 81, "Band 65 level" },
        { 144, "Band 128 level" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ (parameters[index]->getName (100), juce::String (name)) << index;

    using Set = juce::AudioChannelSet;
    const std::tuple<Set, Set, bool> layouts[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& [in, out, accepted] : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted)
            << in.getDescription() << " -> " << out.getDescription();
    }
}
