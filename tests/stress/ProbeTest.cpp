// The interposer sees what a binary loaded at run time calls on the audio thread, the
// way it sees a plug-in's calls, and tells the host program's own calls apart.

#include "AudioThreadProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace sibilo::stress;

namespace
{
// Keeps the compiler from leaving out an allocation whose result nobody reads.
void* volatile sink = nullptr;
} // namespace

TEST (Probe, CountsTheCallsOfALoadedBinaryOnTheProcessingThreadOnly)
{
    if (! audioThreadProbeAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocator in this build";

    auto* library = dlopen (SIBILO_PROBE_TARGET_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using Work = int (*) (int);
    const auto work = reinterpret_cast<Work> (dlsym (library, "sibiloProbeTargetWork"));
    ASSERT_NE (work, nullptr);

    ProbeCounts seen, seenByHost;
    {
        ScopedProcessCall probe;
        EXPECT_EQ (work (16), 1);
        auto own = std::make_unique<int> (3); // the host program's own allocation
        sink = own.get();
        seen = probe.counts();
        seenByHost = probe.hostCounts();
    }
    EXPECT_EQ (seen.of (ProbedCall::operatorNew), 2) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::operatorDelete), 2) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::malloc), 1) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::realloc), 1) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::calloc), 1) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::free), 2) << seen.describe();
    EXPECT_EQ (seen.of (ProbedCall::mutexLock), 1) << seen.describe();
    EXPECT_EQ (seenByHost.of (ProbedCall::operatorNew), 1) << seenByHost.describe();

    // Another thread's calls are its own: nothing counts for the processing thread.
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go)
            std::this_thread::yield();
        work (8);
        done = true;
    });
    ProbeCounts meanwhile;
    {
        ScopedProcessCall probe;
        go = true;
        while (! done)
            std::this_thread::yield();
        meanwhile = probe.counts();
    }
    other.join();
    EXPECT_EQ (meanwhile.total(), 0) << meanwhile.describe();
    dlclose (library);
}
