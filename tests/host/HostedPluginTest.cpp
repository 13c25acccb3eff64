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

// A copy installed for the user (or by the package) has the same URI as the build; the
// host must take the bundle LV2_PATH names, as lilv does, or every LV2 test would try
// the installed copy instead of the build. The decoy here cannot even be instantiated.
TEST (Lv2Hosting, LoadsTheBundleOnLv2PathOverAnInstalledCopy)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("home", {});
    const auto decoy = home.getChildFile (".lv2/decoy.lv2");
    ASSERT_TRUE (decoy.createDirectory());
    ASSERT_TRUE (decoy.getChildFile ("manifest.ttl")
                     .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<" SIBILO_LV2_URI
                                       "> a lv2:Plugin ;\n    lv2:binary <missing.so> .\n"));

    const juce::String previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    auto plugin = loadPlugin (Format::lv2, 48000.0, 512);
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();

    ASSERT_NE (plugin, nullptr) << lastLoadError();
    EXPECT_EQ (plugin->getName(), "Vestral Sibilo");
}
