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

#else

bool sibilo::testing::allocationCountingAvailable()
{
    return true;
}

namespace
{
void noteAllocation()
{
    if (sibilo::testing::AllocationCounter::active.load (std::memory_order_relaxed))
        sibilo::testing::AllocationCounter::count.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// glibc lets the program interpose malloc; forwarding to its own entry points keeps one allocator.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
}

void* operator new (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept
{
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
