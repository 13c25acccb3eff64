// The host stress suite: loads the built VST3 and LV2 through the framework's plug-in
// hosting and drives them the way careless hosts and strict validators do.
//
//   sibilo_stress            the reduced form (the test command)
//   sibilo_stress --full     1000 automation rounds and 200 editor cycles per format
//
// In a ThreadSanitizer build it runs the cases where threads meet, and counts the
// sanitizer's reports. It ends with a summary of what it covered and saw.

#include "AudioThreadProbe.h"
#include "StressOptions.h"
#include "StressSummary.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace sibilo::stress
{
StressOptions& StressOptions::get()
{
    static StressOptions options;
    return options;
}
} // namespace sibilo::stress

#if defined(__SANITIZE_THREAD__)
// Called by ThreadSanitizer for every report it prints.
extern "C" void __tsan_on_report (void*)
{
    sibilo::stress::StressSummary::get().noteSanitizerReport();
}
#endif

int main (int argc, char** argv)
{
    using namespace sibilo::stress;
    auto& options = StressOptions::get();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--full") == 0)
        {
            options.full = true;
            options.automationRounds = 1000;
            options.editorCycles = 200;
        }

    if (underThreadSanitizer())
    {
        options.editorCycles = options.full ? 200 : 40;
        if (::testing::GTEST_FLAG (filter) == "*")
            ::testing::GTEST_FLAG (filter) = "*Concurrency*";
    }

    locateHostCode();
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    auto& summary = StressSummary::get();
    std::cout << summary.describe (audioThreadProbeAvailable(), underThreadSanitizer());

    int status = result;
    if (audioThreadProbeAvailable() && summary.callsOfAllBlocks().total() != 0)
        status = 1;
    if (underThreadSanitizer() && summary.sanitizerReports() != 0)
        status = 1;
    return status;
}
