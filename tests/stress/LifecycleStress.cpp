// A plug-in's life in a host: opened cold (its binary loaded for the first time) and
// warm (loaded while another instance lives, and again after all were closed), each
// instance on its own; the editor opened, closed and opened again.

#include "AudioThread.h"
#include "EditorWindow.h"
#include "HostedParameters.h"
#include "StressFixture.h"
#include "StressSignals.h"
#include "StressSummary.h"

using namespace sibilo::stress;

namespace
{
class Lifecycle : public FormatStress
{
protected:
    // A second of noise on the audio thread; returns the output's RMS level.
    float playNoise (StressPlugin& plugin, ProblemLog& log, const std::string& where)
    {
        float level = 0.0f;
        plugin.prepare (48000.0, 512);
        audio.run ([&] {
            std::mt19937 random (9);
            juce::AudioBuffer<float> buffer (2, 512);
            for (int b = 0; b < 94; ++b)
            {
                fillNoise (buffer, random, 0.5f);
                log.check (plugin.process (buffer), where + ", block " + std::to_string (b));
            }
            level = buffer.getRMSLevel (0, 0, 512);
        });
        plugin.plugin().releaseResources();
        return level;
    }
};
} // namespace

TEST_P (Lifecycle, OpensColdAndWarmAndCloses)
{
    ProblemLog log;
    {
        auto first = load(); // cold: the binary's first load in this process
        ASSERT_NE (first, nullptr);
        EXPECT_GT (playNoise (*first, log, "cold"), 0.01f);

        auto second = load(); // warm: the binary is loaded already
        ASSERT_NE (second, nullptr);

        // The instances share nothing: a setting of one is not the other's.
        const auto parameters = matchParameters (second->plugin());
        ASSERT_EQ (parameters.size(), 145u);
        for (const auto& p : parameters)
            if (p.spec->id == "gain")
                p.parameter->setValueNotifyingHost (0.0f);
        EXPECT_GT (playNoise (*first, log, "first, while a second is open"), 0.01f);
        for (const auto& p : matchParameters (first->plugin()))
        {
            if (p.spec->id == "gain")
            {
                EXPECT_NE (p.parameter->getValue(), 0.0f);
            }
        }
    }

    auto again = load(); // after every instance was closed
    ASSERT_NE (again, nullptr);
    EXPECT_GT (playNoise (*again, log, "reopened"), 0.01f);
    EXPECT_EQ (log.count(), 0) << log.text();
}

TEST_P (Lifecycle, EditorOpensTwice)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->plugin().hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        EditorWindow window (plugin->plugin());
        ASSERT_NE (window.editor(), nullptr) << "round " << round;
        EXPECT_GT (window.editor()->getWidth(), 0);
        EXPECT_GT (window.editor()->getHeight(), 0);
        dispatchMessages (100);

        // A host asking again while it is open gets the same editor.
        EXPECT_EQ (plugin->plugin().createEditorIfNeeded(), window.editor());
    }
    EXPECT_EQ (plugin->plugin().getActiveEditor(), nullptr);
    StressSummary::get().noteEditorCycles (2);
}

SIBILO_FOR_BOTH_FORMATS (Lifecycle);
