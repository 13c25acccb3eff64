#pragma once

#include <array>
#include <atomic>

namespace sibilo
{
// Hands the newest value from one producer thread to one consumer thread without
// locks, waits or copies: each side owns one slot, the third is the one in between.
// The producer fills its slot and swaps it in; the consumer swaps the one in between
// for its own when it is fresh. Neither side ever touches the other's slot.
template <typename T>
class TripleBuffer
{
public:
    // Producer: the slot to fill.
    T& back() noexcept { return slots[(size_t) backIndex]; }

    // Producer: offers the filled slot and takes the one in between for the next value.
    void publish() noexcept { backIndex = middle.exchange (backIndex | freshBit) & indexMask; }

    // Consumer: takes the newest value if one was published since the last take.
    bool take() noexcept
    {
        if ((middle.load() & freshBit) == 0)
            return false;
        frontIndex = middle.exchange (frontIndex) & indexMask;
        return true;
    }

    // Consumer: the value taken last.
    const T& front() const noexcept { return slots[(size_t) frontIndex]; }

    // Every slot, for work done while neither side runs.
    std::array<T, 3>& allSlots() noexcept { return slots; }

private:
    static constexpr int freshBit = 4;
    static constexpr int indexMask = 3;

    std::array<T, 3> slots {};
    std::atomic<int> middle { 1 };
    int backIndex = 0;
    int frontIndex = 2;
    static_assert (std::atomic<int>::is_always_lock_free);
};
} // namespace sibilo
