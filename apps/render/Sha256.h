#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sibilo::render
{
// SHA-256 (FIPS 180-4) over bytes given in pieces of any size. The renderer needs
// nothing else of a cryptography library, so it keeps this small routine of its own.
class Sha256
{
public:
    Sha256() noexcept;

    void add (const void* data, size_t size) noexcept;

    // The digest as 64 lower-case hex digits. Ends the hash: add nothing after it.
    std::string finishHex();

private:
    void compressBlock (const uint8_t* block) noexcept;

    std::array<uint32_t, 8> state;
    std::array<uint8_t, 64> pending {};
    size_t pendingSize = 0;
    uint64_t totalBytes = 0;
};
} // namespace sibilo::render
