/*
 * Computes SHA-256 digests incrementally. Input gathers in a 64-byte pending buffer or, where
 * whole blocks are at hand, goes straight to compression, which folds each block into eight 32-bit
 * state words. Compression takes one of two paths chosen per object: the x86 SHA instructions when
 * the build and the processor have them, or portable rounds. Finishing feeds the padding through
 * the same input path, so it changes the state and can be done once per object.
 */
#include "render/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    #include <cpuid.h>
    #include <immintrin.h>
    // Set only for x86-64 builds with GCC or Clang. Elsewhere the name stays undefined, which #if
    // reads as 0, and just the portable rounds are built.
    #define SIBILO_SHA_EXTENSIONS 1
#endif

namespace sibilo::render
{
namespace
{
// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t roundConstants[64] {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
};

// n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t rotateRight (uint32_t x, int n) noexcept
{
    return (x >> n) | (x << (32 - n));
}

#if SIBILO_SHA_EXTENSIONS
// The x86 SHA extensions (with SSE4.1 for the state's shuffles), which hash several
// times faster than the portable rounds: the renderer hashes every input and output.
bool processorHasShaExtensions() noexcept
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // SSE4.1 and SSSE3 are tested along with SHA because the compression also uses their blend,
    // byte shuffle and align instructions. A return of 0 means the processor lacks the leaf.
    if (__get_cpuid (1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0 || (c & bit_SSSE3) == 0)
        return false;
    if (__get_cpuid_count (7, 0, &a, &b, &c, &d) == 0)
        return false;
    return (b & (1u << 29)) != 0; // leaf 7, EBX bit 29: SHA
}

// The state kept as the instructions want it: ABEF and CDGH.
__attribute__ ((target ("sha,sse4.1,ssse3"))) void compressWithShaExtensions (uint32_t* state, const uint8_t* blocks,
                                                                              size_t count) noexcept
{
    // Message words are big-endian but x86 loads little-endian, so this mask reverses the bytes
    // within each 32-bit lane.
    const __m128i byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128 ((const __m128i*) state);
    __m128i hgfe = _mm_loadu_si128 ((const __m128i*) (state + 4));
    // Names list lanes from high to low. The load gives d c b a; the shuffles turn it into c d a b
    // and the other half into e f g h, from which the align and the blend pick a b e f and c d g
    // h.
    const __m128i cdab = _mm_shuffle_epi32 (dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32 (hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8 (cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16 (efgh, cdab, 0xF0);

    for (; count > 0; --count, blocks += 64)
    {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i words[4];
        for (int k = 0; k < 4; ++k)
            words[k] = _mm_shuffle_epi8 (_mm_loadu_si128 ((const __m128i*) (blocks + 16 * k)), byteSwap);

        // Sixteen groups of four rounds; words[g % 4] holds the schedule's words 4g .. 4g + 3,
        // then makes way for those of group g + 4.
        for (int g = 0; g < 16; ++g)
        {
            const __m128i current = words[g & 3];
            const __m128i withConstants =
                _mm_add_epi32 (current, _mm_loadu_si128 ((const __m128i*) (roundConstants + 4 * g)));
            // Each instruction does two rounds with the low two words of its last operand and
            // returns the new ABEF, while the old ABEF serves as the new CDGH. The variables
            // therefore swap roles after the first call and swap back after the second, whose
            // shuffle brings the upper two words down.
            cdgh = _mm_sha256rnds2_epu32 (cdgh, abef, withConstants);
            abef = _mm_sha256rnds2_epu32 (abef, cdgh, _mm_shuffle_epi32 (withConstants, 0x0E));
            // Groups 0 to 11 each make four new words: 16 + 12 * 4 = 64, the whole schedule. The
            // last four groups only use them up.
            if (g < 12)
            {
                // Same sum as in the portable schedule: msg1 gives w[i - 16] + s0, the align picks
                // out w[i - 7], and msg2 adds s1. msg2 also handles the two words that depend on
                // words made in this same step.
                __m128i next = _mm_sha256msg1_epu32 (current, words[(g + 1) & 3]);
                next = _mm_add_epi32 (next, _mm_alignr_epi8 (words[(g + 3) & 3], words[(g + 2) & 3], 4));
                words[g & 3] = _mm_sha256msg2_epu32 (next, words[(g + 3) & 3]);
            }
        }
        abef = _mm_add_epi32 (abef, abefBefore);
        cdgh = _mm_add_epi32 (cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32 (abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32 (cdgh, 0xB1);
    dcba = _mm_blend_epi16 (feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8 (dchg, feba, 8);
    _mm_storeu_si128 ((__m128i*) state, dcba);
    _mm_storeu_si128 ((__m128i*) (state + 4), hgfe);
}
#endif
} // namespace

bool Sha256::usesProcessorInstructions() noexcept
{
#if SIBILO_SHA_EXTENSIONS
    // The processor is queried once, on the first call; later objects reuse the answer.
    static const bool available = processorHasShaExtensions();
    return available;
#else
    return false;
#endif
}

void Sha256::compressBlocks (const uint8_t* blocks, size_t count) noexcept
{
#if SIBILO_SHA_EXTENSIONS
    if (withProcessorInstructions)
    {
        compressWithShaExtensions (state.data(), blocks, count);
        return;
    }
#endif
    for (size_t i = 0; i < count; ++i)
        compressBlock (blocks + 64 * i);
}

Sha256::Sha256() noexcept
    // The first 32 bits of the fractional parts of the square roots of the first 8 primes.
    : state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 }
{
}

Sha256::Sha256 (PortableOnly) noexcept
    : Sha256()
{
    // Set in the body because a delegating constructor cannot initialise members itself; the
    // delegated one has already stored the processor's answer.
    withProcessorInstructions = false;
}

void Sha256::compressBlock (const uint8_t* block) noexcept
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t) block[4 * i] << 24 | (uint32_t) block[4 * i + 1] << 16 | (uint32_t) block[4 * i + 2] << 8
               | (uint32_t) block[4 * i + 3];
    for (int i = 16; i < 64; ++i)
    {
        const auto s0 = rotateRight (w[i - 15], 7) ^ rotateRight (w[i - 15], 18) ^ (w[i - 15] >> 3);
        const auto s1 = rotateRight (w[i - 2], 17) ^ rotateRight (w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    // The binding copies the array, so state keeps the values from before the block for the
    // additions after the rounds.
    auto [a, b, c, d, e, f, g, h] = state;
    for (int i = 0; i < 64; ++i)
    {
        const auto t1 = h + (rotateRight (e, 6) ^ rotateRight (e, 11) ^ rotateRight (e, 25)) + ((e & f) ^ (~e & g))
                        + roundConstants[i] + w[i];
        const auto t2 =
            (rotateRight (a, 2) ^ rotateRight (a, 13) ^ rotateRight (a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void Sha256::add (const void* data, size_t size) noexcept
{
    auto bytes = static_cast<const uint8_t*> (data);
    totalBytes += size;
    while (size > 0)
    {
        // Whole blocks skip the buffer only when nothing is pending, or bytes would be hashed out
        // of order. With 10 bytes pending and 150 added, 54 fill the buffer, 64 of the remaining
        // 96 are compressed in place and 32 stay pending. On return pendingSize is always below
        // 64.
        if (pendingSize == 0 && size >= 64)
        {
            const size_t whole = size / 64;
            compressBlocks (bytes, whole);
            bytes += 64 * whole;
            size -= 64 * whole;
            continue;
        }
        const auto taken = std::min (size, 64 - pendingSize);
        std::memcpy (pending.data() + pendingSize, bytes, taken);
        pendingSize += taken;
        bytes += taken;
        size -= taken;
        if (pendingSize == 64)
        {
            compressBlocks (pending.data(), 1);
            pendingSize = 0;
        }
    }
}

std::string Sha256::finishHex()
{
    // Padding: a one bit, zeros up to 56 bytes of the last block, then the length in bits.
    const uint64_t totalBits = totalBytes * 8;
    // The bit count is taken before this point because add() also counts the padding. For a 3-byte
    // message the one bit makes 4 bytes, 52 zeros reach 56 and the length fills the block. If the
    // one bit leaves more than 56 bytes pending, the zeros complete that block and run on into
    // another.
    const uint8_t one = 0x80;
    add (&one, 1);
    const uint8_t zero = 0;
    while (pendingSize != 56)
        add (&zero, 1);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = (uint8_t) (totalBits >> (56 - 8 * i));
    // These 8 bytes bring the pending block to exactly 64, so add() compresses it and the state is
    // final before the digits are read.
    add (length, 8);

    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const auto word : state)
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += digits[(word >> shift) & 0xf];
    return hex;
}
} // namespace sibilo::render
