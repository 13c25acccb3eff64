#pragma once

#include <atomic>
#include <cstddef>

namespace sibilo::testing
{
// Counts heap allocations (operator new and malloc) made by any thread while a
// ScopedAllocationCount is alive.
struct AllocationCounter
{
    static std::atomic<bool> active;
    static std::atomic<long> count;
};

struct ScopedAllocationCount
{
    ScopedAllocationCount()
    {
        AllocationCounter::count = 0;
        AllocationCounter::active = true;
    }
    ~ScopedAllocationCount() { AllocationCounter::active = false; }
    long allocations() const { return AllocationCounter::count.load(); }
};

// Heap blocks allocated and not yet freed, by any thread since the program started.
// Compare two readings to see whether work in between left memory behind.
struct LiveAllocations
{
    static long count();
};

// False in builds whose sanitizers own the allocator; the test is skipped there.
bool allocationCountingAvailable();
} // namespace sibilo::testing
