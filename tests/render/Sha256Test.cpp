// The renderer's SHA-256, with and without the processor's SHA instructions.

#include "render/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

using sibilo::render::Sha256;

namespace
{
// The hash is taken by value, so the caller's choice of implementation arrives as a fresh object.
// The piece size must be above zero or the loop would not advance; empty input skips add()
// altogether.
std::string digestOf (Sha256 hash, const std::vector<uint8_t>& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        hash.add (bytes.data() + at, std::min (piece, bytes.size() - at));
    return hash.finishHex();
}

std::vector<uint8_t> bytesOf (std::string_view text)
{
    return { text.begin(), text.end() };
}
} // namespace

TEST (Sha256, GivesTheStandardsExampleDigests)
{
    const struct
    {
        std::string_view message, digest;
    } cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    };
    for (const auto& c : cases)
    {
        // A piece of 1000 bytes is longer than each message, so the non-empty ones go in with a
        // single add().
        EXPECT_EQ (digestOf (Sha256(), bytesOf (c.message), 1000), c.digest) << c.message;
        EXPECT_EQ (digestOf (Sha256 (Sha256::PortableOnly {}), bytesOf (c.message), 1000), c.digest) << c.message;
    }
}

// Whatever the length and however the bytes arrive, both ways give the same digest.
TEST (Sha256, ProcessorInstructionsGiveThePortableDigests)
{
    std::mt19937 random (7);
    // Lengths sit on both sides of the block and padding limits: padding takes at least 9 bytes,
    // so 55 bytes still fit one 64-byte block, while 56 need a second.
    for (const size_t length : { 0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 1000, (1 << 20) + 3 })
    {
        std::vector<uint8_t> bytes (length);
        for (auto& b : bytes)
            b = (uint8_t) random();
        // The reference takes all bytes in one piece; the minimum of 1 keeps the step above zero
        // for length 0.
        const auto expected = digestOf (Sha256 (Sha256::PortableOnly {}), bytes, std::max<size_t> (length, 1));
        for (const size_t piece : { 1, 7, 64, 100, 4096 })
            EXPECT_EQ (digestOf (Sha256(), bytes, piece), expected) << "length " << length << ", pieces of " << piece;
    }
}
