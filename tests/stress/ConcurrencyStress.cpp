// Threads meeting as they do in hosts: the editor opened and closed while another
// thread processes, a state set from a background thread while the editor is being
// created, parameter writes from the message thread racing processing. The
// ThreadSanitizer build runs these cases.

#include "EditorWindow.h"
#include "HostedParameters.h"
#include "StressFixture.h"
#include "StressOptions.h"
#include "StressSignals.h"
#include "StressSummary.h"

#include <atomic>
#include <thread>

using namespace sibilo::stress;

namespace
{
class Concurrency : public FormatStress
{
protected:
    // Noise through the plug-in on the audio thread until `stop`, in blocks of `blockSize`.
    void startProcessing (StressPlugin& plugin, int blockSize, ProblemLog& log)
    {
        stop = false;
        blocks = 0;
        audio.start ([this, &plugin, blockSize, &log] {
            std::mt19937 random (31);
            juce::AudioBuffer<float> buffer (2, blockSize);
            while (! stop)
            {
                fillNoise (buffer, random, 0.5f);
                log.check (plugin.process (buffer), "block " + std::to_string (blocks.load()));
                ++blocks;
            }
        });
    }

    void stopProcessing()
    {
        stop = true;
        audio.finish();
    }

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
};

juce::MemoryBlock scrambledState (StressPlugin& plugin, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    for (const auto& p : matchParameters (plugin.plugin()))
        p.parameter->setValueNotifyingHost (anywhere (random));
    juce::MemoryBlock state;
    plugin.plugin().getStateInformation (state);
    return state;
}
} // namespace

TEST_P (Concurrency, EditorOpensWhileAnotherThreadProcesses)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (48000.0, 256);
    ProblemLog log;
    startProcessing (*plugin, 256, log);

    for (int round = 0; round < 2; ++round)
    {
        EditorWindow window (plugin->plugin());
        ASSERT_NE (window.editor(), nullptr);
        dispatchMessages (150);
    }
    stopProcessing();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (log.count(), 0) << log.text();
    StressSummary::get().noteEditorCycles (2);
}

TEST_P (Concurrency, EditorOpenAndCloseCyclesDuringProcessing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (48000.0, 128);
    ProblemLog log;
    startProcessing (*plugin, 128, log);

    const int cycles = StressOptions::get().editorCycles;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        EditorWindow window (plugin->plugin());
        ASSERT_NE (window.editor(), nullptr) << "cycle " << cycle;
        dispatchMessages (5);
    }
    stopProcessing();

    EXPECT_EQ (log.count(), 0) << log.text();
    StressSummary::get().noteEditorCycles (cycles);
}

// Some hosts restore a project's state from a loader thread while the user opens the
// editor. Both finish, nothing breaks, and the last state set is the one in effect.
TEST_P (Concurrency, StateSetFromAnotherThreadWhileTheEditorIsCreated)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    std::vector<juce::MemoryBlock> states;
    {
        auto other = load();
        ASSERT_NE (other, nullptr);
        states.push_back (scrambledState (*other, 1));
        states.push_back (scrambledState (*other, 2));
    }
    plugin->prepare (48000.0, 256);
    ProblemLog log;
    startProcessing (*plugin, 256, log);

    std::atomic<bool> loading { true };
    std::thread loader ([&] {
        for (int i = 0; i < 40; ++i)
            plugin->plugin().setStateInformation (states[(size_t) i % 2].getData(),
                                                  (int) states[(size_t) i % 2].getSize());
        loading = false;
    });
    int editors = 0;
    while (loading || editors < 2)
    {
        EditorWindow window (plugin->plugin());
        ASSERT_NE (window.editor(), nullptr);
        dispatchMessages (2);
        ++editors;
    }
    loader.join();
    stopProcessing();
    dispatchMessages (50);

    juce::MemoryBlock now;
    plugin->plugin().getStateInformation (now);
    EXPECT_TRUE (now == states[1]) << "the last state set from the loader thread is not the one in effect";
    EXPECT_EQ (log.count(), 0) << log.text();
    StressSummary::get().noteEditorCycles (editors);
}

// The message thread moves every parameter (with gestures, as an editor or a control
// surface does) while the audio thread processes at least 500 blocks of 32 samples.
TEST_P (Concurrency, ParameterWritesFromTheMessageThreadRaceProcessing)
{
    constexpr int blockSize = 32;
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (48000.0, blockSize);
    const auto parameters = matchParameters (plugin->plugin());
    ASSERT_EQ (parameters.size(), 145u);

    ProblemLog log;
    // 500 short blocks take a few milliseconds: they start with the writes and go on
    // until three rounds of writes have met them, however the threads are scheduled.
    constexpr int roundsDuringProcessing = 3;
    std::atomic<bool> writing { false }, done { false };
    std::atomic<int> rounds { 0 };
    audio.start ([&] {
        while (! writing)
            std::this_thread::yield();
        std::mt19937 random (41);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 500 || rounds < roundsDuringProcessing; ++b)
        {
            fillNoise (buffer, random, 0.5f);
            log.check (plugin->process (buffer), "block " + std::to_string (b));
        }
        done = true;
    });

    std::mt19937 random (43);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    std::vector<float> last (parameters.size(), 0.0f);
    writing = true;
    do
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            auto& parameter = *parameters[i].parameter;
            last[i] = anywhere (random);
            parameter.beginChangeGesture();
            plugin->setParameter (parameter, last[i]);
            parameter.endChangeGesture();
        }
        ++rounds;
        dispatchMessages (1);
    } while (! done);
    audio.finish();

    EXPECT_EQ (log.count(), 0) << log.text();
}

SIBILO_FOR_BOTH_FORMATS (Concurrency);
