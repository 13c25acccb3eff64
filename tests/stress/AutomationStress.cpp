// Every parameter automated with a new random value every 32 samples, as a host plays
// back dense automation: analysis mode, analysis size, internal rate and band count
// change as often as the gains do.

#include "HostedParameters.h"
#include "StressFixture.h"
#include "StressOptions.h"
#include "StressSignals.h"
#include "StressSummary.h"

using namespace sibilo::stress;

namespace
{
class Automation : public FormatStress
{
};
} // namespace

TEST_P (Automation, EveryParameterEvery32Samples)
{
    constexpr int blockSize = 32;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (48000.0, blockSize);
    const auto parameters = matchParameters (plugin->plugin());
    ASSERT_EQ (parameters.size(), 145u);

    const int rounds = StressOptions::get().automationRounds;
    long events = 0;
    ProblemLog log;
    audio.run ([&] {
        std::mt19937 random (23);
        std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int round = 0; round < rounds; ++round)
        {
            for (const auto& p : parameters)
                plugin->setParameter (*p.parameter, anywhere (random));
            events += (long) parameters.size();
            fillNoise (buffer, random, 0.5f);
            log.check (plugin->process (buffer), "round " + std::to_string (round));
        }

        // And on with the last values until any pending design is in.
        for (int b = 0; b < 200; ++b)
        {
            fillNoise (buffer, random, 0.5f);
            log.check (plugin->process (buffer), "after the automation, block " + std::to_string (b));
        }
    });

    StressSummary::get().noteAutomationEvents (events);
    EXPECT_EQ (log.count(), 0) << log.text();
}

// The host's own bypass switched on and off while audio runs: the VST3 bypass parameter,
// and LV2's enable port, which the plug-in follows by moving its bypass parameter.
TEST_P (Automation, HostBypassSwitchedWhileProcessing)
{
    constexpr int blockSize = 256;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (48000.0, blockSize);
    auto* bypass = plugin->plugin().getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    ProblemLog log;
    long events = 0;
    audio.run ([&] {
        std::mt19937 random (29);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 400; ++block)
        {
            if (block % 4 == 0)
            {
                plugin->setParameter (*bypass, (block / 4) % 2 == 0 ? 1.0f : 0.0f);
                ++events;
            }
            fillNoise (buffer, random, 0.5f);
            log.check (plugin->process (buffer), "block " + std::to_string (block));
        }
    });

    StressSummary::get().noteAutomationEvents (events);
    EXPECT_EQ (log.count(), 0) << log.text();
}

SIBILO_FOR_BOTH_FORMATS (Automation);
