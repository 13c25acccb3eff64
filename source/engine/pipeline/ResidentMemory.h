#pragma once

#include <cstddef>

namespace sibilo
{
// The system gives a process memory page by page, when a page is first written. A
// first write on the audio thread costs a page fault there (a few microseconds, more
// when the system is busy), so whatever the audio thread may write or read later is
// written once beforehand: one byte of every page, rewritten with its own value.
inline void makeResident (void* memory, std::size_t bytes) noexcept
{
    // The smallest page of the systems we build for; larger pages are covered too.
    constexpr std::size_t pageBytes = 4096;
    auto* bytesOf = static_cast<volatile unsigned char*> (memory);
    for (std::size_t i = 0; i < bytes; i += pageBytes)
        bytesOf[i] = bytesOf[i];
    if (bytes > 0)
        bytesOf[bytes - 1] = bytesOf[bytes - 1];
}

template <typename T>
void makeResident (T& object) noexcept
{
    makeResident (static_cast<void*> (&object), sizeof (T));
}
} // namespace sibilo
