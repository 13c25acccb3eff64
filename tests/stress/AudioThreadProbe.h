#pragma once

#include <array>
#include <string>

namespace sibilo::stress
{
// The calls a real-time thread must not make, counted while a thread is inside a
// plug-in's process call. The program interposes them for the whole process (and for
// the plug-in binaries it loads), but counts only calls made by a thread that has
// marked itself as processing. Calls made by this program's own code (the framework's
// hosting side, compiled into it) are the host's, not the plug-in's, and are counted
// apart; calls made by the plug-in binaries and by system libraries are the plug-in's.
enum class ProbedCall
{
    malloc,
    calloc,
    realloc,
    free,
    operatorNew,
    operatorDelete,
    mutexLock,
};

inline constexpr int probedCallKinds = 7;

struct ProbeCounts
{
    std::array<long, probedCallKinds> calls {};

    long total() const;
    long of (ProbedCall call) const { return calls[(size_t) call]; }
    long allocations() const; // malloc, calloc, realloc, new
    long releases() const;    // free, delete
    long locks() const { return of (ProbedCall::mutexLock); }

    ProbeCounts& operator+= (const ProbeCounts& other);
    ProbeCounts operator- (const ProbeCounts& other) const;

    // "malloc 1, operator new 2" (only the calls that were made), or "none".
    std::string describe() const;
};

const char* probedCallName (ProbedCall call);

// False where a sanitizer owns the allocator and the locks: nothing is counted there.
bool audioThreadProbeAvailable();

// Finds this program's own code, so that its calls can be told from the plug-in's.
// Call once at start-up, before any process call.
void locateHostCode();

// Marks the calling thread as inside a process call for its lifetime and reports what
// it called meanwhile. Costs nothing that it would count itself.
class ScopedProcessCall
{
public:
    ScopedProcessCall() noexcept;
    ~ScopedProcessCall();

    ScopedProcessCall (const ScopedProcessCall&) = delete;
    ScopedProcessCall& operator= (const ScopedProcessCall&) = delete;

    // The calls made by this thread since construction: by the plug-in, and by the
    // host's own code.
    ProbeCounts counts() const noexcept;
    ProbeCounts hostCounts() const noexcept;

private:
    ProbeCounts atStart, hostAtStart;
    bool wasInside;
};
} // namespace sibilo::stress
