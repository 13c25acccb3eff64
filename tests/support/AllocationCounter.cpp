/*
 * Replaces the program's malloc family and operator new and delete to keep two figures:
 * allocations made while AllocationCounter is active, and heap blocks now alive. Each entry point
 * notes the request, forwards to glibc's own allocator and adjusts the live count. Under the
 * address or thread sanitizer nothing is replaced and counting reports itself unavailable. The
 * hooks must not allocate, or they would call themselves.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace sibilo::testing
{
std::atomic<bool> AllocationCounter::active { false };
std::atomic<long> AllocationCounter::count { 0 };
} // namespace sibilo::testing

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool sibilo::testing::allocationCountingAvailable()
{
    return false;
}

long sibilo::testing::LiveAllocations::count()
{
    return 0;
}

#else

bool sibilo::testing::allocationCountingAvailable()
{
    return true;
}

namespace
{
std::atomic<long> liveBlocks { 0 };

void noteAllocation()
{
    // Requests are counted before they are tried, so a failed one counts too.
    if (sibilo::testing::AllocationCounter::active.load (std::memory_order_relaxed))
        sibilo::testing::AllocationCounter::count.fetch_add (1, std::memory_order_relaxed);
}

void* noteBlock (void* p)
{
    // A failed allocation returns null and leaves no block to free, so it must not raise the live
    // count.
    if (p != nullptr)
        liveBlocks.fetch_add (1, std::memory_order_relaxed);
    return p;
}
} // namespace

long sibilo::testing::LiveAllocations::count()
{
    return liveBlocks.load();
}

// glibc lets the program interpose malloc; forwarding to its own entry points keeps one allocator.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return noteBlock (__libc_malloc (size));
}

void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return noteBlock (__libc_calloc (n, size));
}

void* realloc (void* p, size_t size)
{
    noteAllocation();
    void* moved = __libc_realloc (p, size);
    // Only a null p makes a new block. A resized or moved block is still one block, and a failed
    // resize leaves the old one alive, so the live count stays put in both cases.
    if (p == nullptr)
        noteBlock (moved);
    else if (size == 0)
        liveBlocks.fetch_sub (1, std::memory_order_relaxed); // realloc to 0 frees
    return moved;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return noteBlock (__libc_memalign (alignment, size));
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return noteBlock (__libc_memalign (alignment, size));
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    noteAllocation();
    void* p = noteBlock (__libc_memalign (alignment, size));
    // The error is the return value here, and *out is left untouched.
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free (void* p)
{
    if (p != nullptr)
        liveBlocks.fetch_sub (1, std::memory_order_relaxed);
    __libc_free (p);
}
}

void* operator new (std::size_t size)
{
    noteAllocation();
    // Goes straight to glibc, because calling malloc here would count the allocation twice. Zero
    // bytes become one, so null can only mean failure.
    if (void* p = noteBlock (__libc_malloc (size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept
{
    // Ends in the free() above, which lowers the live count.
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

#endif
