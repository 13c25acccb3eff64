#pragma once

// Vectors of doubles over bands, for the kernels compiled once per instruction set.
//
// Include this only from a kernel source that defines SIBILO_SIMD_LANES and
// SIBILO_SIMD_NAMESPACE: everything here lives in that namespace, so that the copies
// compiled for different instruction sets never meet at link time (an inline helper
// shared between them could otherwise be taken from the wider build and run on a
// processor without those instructions).
//
// Every operation is the plain IEEE operation of the scalar code, lane by lane, so a
// kernel written with these gives the scalar code's results bit for bit.

#include <cstdint>
#include <cstring>
#include <utility>

#if ! defined(SIBILO_SIMD_LANES) || ! defined(SIBILO_SIMD_NAMESPACE)
    #error "define SIBILO_SIMD_LANES and SIBILO_SIMD_NAMESPACE before including this header"
#endif

#if defined(__SSE2__)
    #include <immintrin.h>
#endif

namespace sibilo::SIBILO_SIMD_NAMESPACE
{
inline constexpr int lanes = SIBILO_SIMD_LANES;

using VD = double __attribute__ ((vector_size (8 * lanes)));
using VM = int64_t __attribute__ ((vector_size (8 * lanes))); // lane masks: -1 true, 0 false
using VU = uint32_t __attribute__ ((vector_size (4 * lanes)));
using VF = float __attribute__ ((vector_size (4 * lanes)));

inline VD load (const double* p) noexcept
{
    VD v;
    std::memcpy (&v, p, sizeof (VD));
    return v;
}

inline void store (double* p, VD v) noexcept
{
    std::memcpy (p, &v, sizeof (VD));
}

inline VU loadU (const uint32_t* p) noexcept
{
    VU v;
    std::memcpy (&v, p, sizeof (VU));
    return v;
}

inline void storeU (uint32_t* p, VU v) noexcept
{
    std::memcpy (p, &v, sizeof (VU));
}

inline VF loadF (const float* p) noexcept
{
    VF v;
    std::memcpy (&v, p, sizeof (VF));
    return v;
}

inline void storeF (float* p, VF v) noexcept
{
    std::memcpy (p, &v, sizeof (VF));
}

// Every lane x (exactly: adding to zero would turn -0 into +0), as one broadcast: a
// vector filled lane by lane becomes one masked insertion per lane.
template <int... l>
inline VD splat (double x, std::integer_sequence<int, l...>) noexcept
{
    const VD first { x };
    return __builtin_shufflevector (first, first, (l * 0)...);
}

inline VD splat (double x) noexcept
{
    return splat (x, std::make_integer_sequence<int, lanes> {});
}

inline VD select (VM m, VD a, VD b) noexcept
{
    return m ? a : b;
}

// |x| by clearing the sign bit, as std::abs does.
inline VD abs (VD x) noexcept
{
    VM bits;
    std::memcpy (&bits, &x, sizeof (VD));
    bits &= (VM {} + INT64_MAX);
    VD out;
    std::memcpy (&out, &bits, sizeof (VD));
    return out;
}

// std::min (a, b): b when b < a, else a.
inline VD minOf (VD a, VD b) noexcept
{
    return b < a ? b : a;
}

// std::max (a, b): b when a < b, else a.
inline VD maxOf (VD a, VD b) noexcept
{
    return a < b ? b : a;
}

inline VF maxF (VF a, VF b) noexcept
{
    return a < b ? b : a; // std::max (a, b)
}

// Correctly rounded square root of every lane.
inline VD sqrt (VD x) noexcept
{
#if defined(__AVX512F__) && SIBILO_SIMD_LANES == 8
    return (VD) _mm512_mask_sqrt_pd ((__m512d) x, 0xFF, (__m512d) x); // all lanes; avoids an undefined pass-through
#elif defined(__AVX__) && SIBILO_SIMD_LANES == 4
    return (VD) _mm256_sqrt_pd ((__m256d) x);
#elif defined(__SSE2__) && SIBILO_SIMD_LANES == 2
    return (VD) _mm_sqrt_pd ((__m128d) x);
#else
    VD out;
    for (int l = 0; l < lanes; ++l)
        out[l] = __builtin_sqrt (x[l]);
    return out;
#endif
}

inline VD toDouble (VU u) noexcept
{
    return __builtin_convertvector(u, VD);
}

// The same for values below 2^31, which a signed conversion takes in one instruction
// where an unsigned one needs several (no unsigned conversion below AVX-512).
inline VD toDoubleBelow2To31 (VU u) noexcept
{
#if defined(__AVX512F__) && SIBILO_SIMD_LANES == 8
    // One instruction: the generic conversion splits into halves and joins them.
    return (VD) _mm512_maskz_cvtepi32_pd (0xFF, (__m256i) u); // all lanes; avoids an undefined pass-through
#else
    using VI = int32_t __attribute__ ((vector_size (4 * lanes)));
    return __builtin_convertvector((VI) u, VD);
#endif
}

inline VF toFloat (VD x) noexcept
{
    return __builtin_convertvector(x, VF);
}

inline bool any (VM m) noexcept
{
    for (int l = 0; l < lanes; ++l)
        if (m[l] != 0)
            return true;
    return false;
}

// One step of a transpose of n vectors of n lanes: the lanes whose index has bit h set
// in rows[i] are exchanged with those that have it clear in rows[i + h].
template <int h, typename V, int n, int... l>
inline void exchangeLanes (V (&rows)[n], std::integer_sequence<int, l...>) noexcept
{
    for (int i = 0; i < n; ++i)
        if ((i & h) == 0)
        {
            const V low = __builtin_shufflevector (rows[i], rows[i + h], ((l & h) != 0 ? n + l - h : l)...);
            const V high = __builtin_shufflevector (rows[i], rows[i + h], ((l & h) != 0 ? n + l : l + h)...);
            rows[i] = low;
            rows[i + h] = high;
        }
}

template <int h, typename V, int n>
inline void transposeFrom (V (&rows)[n]) noexcept
{
    exchangeLanes<h> (rows, std::make_integer_sequence<int, n> {});
    if constexpr (h > 1)
        transposeFrom<h / 2> (rows);
}

// rows[i][l] becomes rows[l][i], for n vectors of n lanes each (floats or doubles).
template <typename V, int n>
inline void transposeSquare (V (&rows)[n]) noexcept
{
    static_assert (sizeof (V) == n * sizeof (rows[0][0]), "as many rows as lanes");
    transposeFrom<n / 2> (rows);
}
} // namespace sibilo::SIBILO_SIMD_NAMESPACE
