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

    // The same with this processor's SHA instructions left unused (the portable rounds,
    // which tests compare with them).
    struct PortableOnly
    {
    };
    explicit Sha256 (PortableOnly) noexcept;

    void add (const void* data, size_t size) noexcept;

    // The digest as 64 lower-case hex digits. Ends the hash: add nothing after it.
    std::string finishHex();

    // Whether this processor's SHA instructions do the work (the same digests either way).
    static bool usesProcessorInstructions() noexcept;

private:
    // Compresses `count` whole 64-byte blocks.
    void compressBlocks (const uint8_t* blocks, size_t count) noexcept;
    void compressBlock (const uint8_t* block) noexcept;

    std::array<uint32_t, 8> state;
    bool withProcessorInstructions = usesProcessorInstructions();
    std::array<uint8_t, 64> pending {};
    size_t pendingSize = 0;
    uint64_t totalBytes = 0;
};
} // namespace sibilo::render
