/*
 * Replaces the allocation functions, operator new and delete and pthread_mutex_lock for the whole
 * process and counts calls per thread. Each replacement hands its return address to note(), which
 * ignores it outside a ScopedProcessCall and otherwise counts it for the host or the plug-in,
 * depending on whether the address lies in the program's own code. A scope copies the counters
 * when it begins and reports differences, so they are never reset. locateHostCode() has to run
 * first: without its ranges every call would count as the plug-in's.
 */
#include "AudioThreadProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

namespace sibilo::stress
{
namespace
{
// Per thread, so that a count belongs to exactly one process call; static TLS of
// the program itself, which no call below allocates.
thread_local bool insideProcess = false;
thread_local std::array<long, probedCallKinds> callsOfThisThread {};
thread_local std::array<long, probedCallKinds> hostCallsOfThisThread {};

// The executable segments of this program, found once before any counting.
struct CodeRange
{
    uintptr_t begin = 0, end = 0;
};
constexpr int maximumHostRanges = 8;
std::array<CodeRange, maximumHostRanges> hostCode {};
int hostRanges = 0;

bool isHostCode (const void* address) noexcept
{
    const auto a = reinterpret_cast<uintptr_t> (address);
    for (int i = 0; i < hostRanges; ++i)
        if (a >= hostCode[(size_t) i].begin && a < hostCode[(size_t) i].end)
            return true;
    return false;
}

// Indexed by ProbedCall, so the order must follow the enum.
constexpr const char* callNames[probedCallKinds] = {
    "malloc", "calloc", "realloc", "free", "operator new", "operator delete", "pthread_mutex_lock",
};
} // namespace

long ProbeCounts::total() const
{
    long sum = 0;
    for (const auto c : calls)
        sum += c;
    return sum;
}

long ProbeCounts::allocations() const
{
    // Nothing is counted twice: operator new below goes straight to glibc's allocator, not through
    // the interposed malloc.
    return of (ProbedCall::malloc) + of (ProbedCall::calloc) + of (ProbedCall::realloc) + of (ProbedCall::operatorNew);
}

long ProbeCounts::releases() const
{
    return of (ProbedCall::free) + of (ProbedCall::operatorDelete);
}

ProbeCounts& ProbeCounts::operator+= (const ProbeCounts& other)
{
    for (size_t i = 0; i < calls.size(); ++i)
        calls[i] += other.calls[i];
    return *this;
}

ProbeCounts ProbeCounts::operator- (const ProbeCounts& other) const
{
    ProbeCounts difference;
    for (size_t i = 0; i < calls.size(); ++i)
        difference.calls[i] = calls[i] - other.calls[i];
    return difference;
}

std::string ProbeCounts::describe() const
{
    std::string text;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] != 0)
            text += (text.empty() ? "" : ", ") + std::string (callNames[i]) + " " + std::to_string (calls[i]);
    return text.empty() ? "none" : text;
}

const char* probedCallName (ProbedCall call)
{
    return callNames[(int) call];
}

void locateHostCode()
{
    hostRanges = 0;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void*) {
            // The first object is the program itself.
            for (int i = 0; i < info->dlpi_phnum && hostRanges < maximumHostRanges; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                {
                    // Segment addresses in the header are relative to where the object was loaded;
                    // adding the load address gives the range that return addresses are compared
                    // with.
                    const auto begin = (uintptr_t) (info->dlpi_addr + segment.p_vaddr);
                    hostCode[(size_t) hostRanges++] = { begin, begin + segment.p_memsz };
                }
            }
            // A non-zero result ends the iteration after the first object, which keeps libraries
            // and plug-ins out of the host's ranges.
            return 1;
        },
        nullptr);
}

ScopedProcessCall::ScopedProcessCall() noexcept
    : wasInside (insideProcess)
{
    atStart.calls = callsOfThisThread;
    hostAtStart.calls = hostCallsOfThisThread;
    insideProcess = true;
}

ScopedProcessCall::~ScopedProcessCall()
{
    // Restores the earlier value instead of false, so the end of a nested scope leaves the outer
    // one counting.
    insideProcess = wasInside;
}

ProbeCounts ScopedProcessCall::counts() const noexcept
{
    // Reads the calling thread's counters, so the result is only meaningful on the thread that
    // constructed the scope.
    ProbeCounts now;
    now.calls = callsOfThisThread;
    return now - atStart;
}

ProbeCounts ScopedProcessCall::hostCounts() const noexcept
{
    ProbeCounts now;
    now.calls = hostCallsOfThisThread;
    return now - hostAtStart;
}

// Every call counted as the plug-in's passes here: a debugger's breakpoint on this
// function shows where a call on the audio thread came from.
[[gnu::noinline]] void countCall (ProbedCall call) noexcept
{
    ++callsOfThisThread[(size_t) call];
    asm volatile("");
}

namespace
{
// `caller` is the return address of the interposed call.
inline void note (ProbedCall call, const void* caller) noexcept
{
    // This runs inside malloc and the mutex lock themselves, so nothing from here on may allocate
    // or lock, or it would call itself again.
    if (! insideProcess)
        return;
    if (isHostCode (caller))
        ++hostCallsOfThisThread[(size_t) call];
    else
        countCall (call);
}
} // namespace
} // namespace sibilo::stress

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool sibilo::stress::audioThreadProbeAvailable()
{
    return false;
}

#else

bool sibilo::stress::audioThreadProbeAvailable()
{
    return true;
}

// The interposed entry points. The program exports them (see its dynamic symbol
// list), so the plug-in binaries it loads resolve their calls here too, as they
// would resolve them to a host's allocator. Each forwards to glibc's own.
using sibilo::stress::note;
using sibilo::stress::ProbedCall;

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);

    // A macro because it must expand in the interposed function itself. In a helper function it
    // could yield an address inside this program, and a plug-in's call would pass for the host's.
    #define SIBILO_CALLER __builtin_return_address (0)

void* malloc (size_t size)
{
    note (ProbedCall::malloc, SIBILO_CALLER);
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    note (ProbedCall::calloc, SIBILO_CALLER);
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    note (ProbedCall::realloc, SIBILO_CALLER);
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null releases nothing and is not counted.
    if (p != nullptr)
        note (ProbedCall::free, SIBILO_CALLER);
    __libc_free (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    // Aligned allocations have no kind of their own and are counted as malloc.
    note (ProbedCall::malloc, SIBILO_CALLER);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    note (ProbedCall::malloc, SIBILO_CALLER);
    // The alignment must be a power of two and at least the size of a pointer: 16 & 15 is 0 and
    // passes, 24 & 23 is 16 and is refused. Errors are returned, and a refused call leaves *out
    // untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}

// Resolved on first use (the next definition after this program's is glibc's); no
// guard variable, whose own locking would come back here.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static std::atomic<Lock> realLock { nullptr };
    // Relaxed order is enough: threads that race here look up and store the same address.
    auto lock = realLock.load (std::memory_order_relaxed);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realLock.store (lock, std::memory_order_relaxed);
    }
    note (ProbedCall::mutexLock, SIBILO_CALLER);
    return lock (mutex);
}
}

namespace
{
void* allocate (size_t size, const void* caller)
{
    // The caller's address is passed in, since the return address seen here would lie in operator
    // new, in this program.
    note (ProbedCall::operatorNew, caller);
    // operator new must return a non-null pointer even for size 0, where malloc may return null,
    // so at least one byte is requested.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment, const void* caller)
{
    note (ProbedCall::operatorNew, caller);
    if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p, const void* caller) noexcept
{
    if (p != nullptr)
        note (ProbedCall::operatorDelete, caller);
    // Plain and aligned blocks both come from glibc's heap, so one free serves every form of
    // delete, and the size and alignment arguments can be ignored.
    __libc_free (p);
}
} // namespace

// clang-format off
void* operator new (size_t size) { return allocate (size, SIBILO_CALLER); }
void* operator new[] (size_t size) { return allocate (size, SIBILO_CALLER); }
// allocate() reports failure by throwing; the nothrow forms turn that into the null their callers
// check for.
void* operator new (size_t size, const std::nothrow_t&) noexcept { try { return allocate (size, SIBILO_CALLER); } catch (...) { return nullptr; } }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { try { return allocate (size, SIBILO_CALLER); } catch (...) { return nullptr; } }
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a, SIBILO_CALLER); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a, SIBILO_CALLER); }
void operator delete (void* p) noexcept { release (p, SIBILO_CALLER); }
void operator delete[] (void* p) noexcept { release (p, SIBILO_CALLER); }
void operator delete (void* p, size_t) noexcept { release (p, SIBILO_CALLER); }
void operator delete[] (void* p, size_t) noexcept { release (p, SIBILO_CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { release (p, SIBILO_CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p, SIBILO_CALLER); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p, SIBILO_CALLER); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p, SIBILO_CALLER); }
// clang-format on

#endif
