// The scale points of the LV2 bundle, read with lilv as a host reads them to build
// its menus, and each sent as it is through the lilv host: the plug-in must land on
// the item the scale point is labelled with.

#include "support/RenderTestSupport.h"

#include "engine/settings/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lilv/lilv.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace sibilo::rendertest;

namespace
{
class HostLv2 : public ScratchFolderTest
{
};

struct ScalePoint
{
    juce::String label;
    float value = 0.0f;
};

// The scale points the bundle declares for a parameter, as lilv reads them.
std::vector<ScalePoint> scalePointsOf (const juce::String& parameterId)
{
    std::vector<ScalePoint> points;
    auto* world = lilv_world_new();
    lilv_world_load_all (world);

    // The plug-in's own data (dsp.ttl) is read when the plug-in is first asked about.
    auto* pluginUri = lilv_new_uri (world, SIBILO_LV2_URI);
    if (const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri))
        lilv_node_free (lilv_plugin_get_name (plugin));

    auto* parameter = lilv_new_uri (world, (juce::String (SIBILO_LV2_URI) + ":" + parameterId).toRawUTF8());
    auto* scalePoint = lilv_new_uri (world, LILV_NS_LV2 "scalePoint");
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* value = lilv_new_uri (world, LILV_NS_RDF "value");

    auto* found = lilv_world_find_nodes (world, parameter, scalePoint, nullptr);
    LILV_FOREACH (nodes, i, found)
    {
        const auto* point = lilv_nodes_get (found, i);
        auto* pointLabel = lilv_world_get (world, point, label, nullptr);
        auto* pointValue = lilv_world_get (world, point, value, nullptr);
        if (pointLabel != nullptr && pointValue != nullptr)
            points.push_back (
                { juce::String::fromUTF8 (lilv_node_as_string (pointLabel)), lilv_node_as_float (pointValue) });
        lilv_node_free (pointLabel);
        lilv_node_free (pointValue);
    }

    lilv_nodes_free (found);
    for (auto* node : { pluginUri, parameter, scalePoint, label, value })
        lilv_node_free (node);
    lilv_world_free (world);
    return points;
}

const sibilo::ParameterSpec& specOf (const juce::String& id)
{
    return sibilo::parameterTable()[(size_t) sibilo::parameterIndex (id.toStdString())];
}
} // namespace

// Each scale point's value is sent as a patch:Set, as a host sends what its menu shows;
// the plug-in's saved state must then hold the item the scale point is labelled with.
TEST_F (HostLv2, ScalePointsSelectTheItemsTheyAreLabelledWith)
{
    constexpr double rate = 48000.0;
    writeAudio (file ("in.wav"), busySignal (2, 4800, rate), rate, true);
    setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);

    for (const juce::String id : { "bypass", "mode", "fftSize", "fftFrame", "carrier" })
    {
        const auto points = scalePointsOf (id);
        const auto& spec = specOf (id);
        const bool toggle = spec.kind == sibilo::ParameterKind::toggle;
        ASSERT_EQ (points.size(), toggle ? 2u : spec.choices.size()) << id;

        for (const auto& point : points)
        {
            SCOPED_TRACE ((id + " = " + juce::String (point.value) + " (\"" + point.label + "\")").toStdString());
            const auto run =
                runProgram ({ SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(),
                              file ("out.wav").getFullPathName(), "--set", id + "=" + juce::String (point.value),
                              "--save-state", file ("state.ttl").getFullPathName() });
            ASSERT_EQ (run.exitCode, 0) << run.output;

            // The wrapper keeps the plug-in's own saved state as text in the LV2 state.
            const auto turtle = file ("state.ttl").loadFileAsString();
            const auto encoded = turtle.fromFirstOccurrenceOf (":StateString>", false, false)
                                     .fromFirstOccurrenceOf ("\"", false, false)
                                     .upToFirstOccurrenceOf ("\"", false, false);
            juce::MemoryBlock saved;
            ASSERT_TRUE (saved.fromBase64Encoding (encoded)) << turtle;
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            ASSERT_NE (xml, nullptr);
            const auto* entry = xml->getChildByAttribute ("id", id);
            ASSERT_NE (entry, nullptr);

            int item = point.label == "On" ? 1 : 0;
            if (! toggle)
            {
                const auto named = std::find (spec.choices.begin(), spec.choices.end(), point.label.toStdString());
                ASSERT_NE (named, spec.choices.end());
                item = (int) (named - spec.choices.begin());
            }
            EXPECT_EQ (entry->getDoubleAttribute ("value"), (double) item);
        }
    }
}
