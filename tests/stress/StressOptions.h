#pragma once

namespace sibilo::stress
{
// How much the suite does: the reduced form the test command runs, the full form of
// the long command, and the concurrency cases the ThreadSanitizer build runs.
struct StressOptions
{
    bool full = false;
    int automationRounds = 100;
    int editorCycles = 20;

    static StressOptions& get();
};

// True in a ThreadSanitizer build.
constexpr bool underThreadSanitizer()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}
} // namespace sibilo::stress
