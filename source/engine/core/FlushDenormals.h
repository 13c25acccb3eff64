#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    #include <xmmintrin.h>
#endif

namespace sibilo
{
// Switches the processor to flush denormal results and operands to zero for the
// life of the object and restores the previous mode afterwards: the explicit
// flushes in the engine keep its own state clean, this covers everything else.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
        previous = _mm_getcsr();
        _mm_setcsr (previous | flushToZeroAndDenormalsAreZero);
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(previous));
        asm volatile("msr fpcr, %0" : : "r"(previous | flushToZero));
#endif
    }

    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
        _mm_setcsr (previous);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(previous));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    static constexpr unsigned int flushToZeroAndDenormalsAreZero = 0x8040; // MXCSR FTZ | DAZ
    unsigned int previous = 0;
#elif defined(__aarch64__)
    static constexpr uint64_t flushToZero = uint64_t (1) << 24; // FPCR FZ
    uint64_t previous = 0;
#endif
};
} // namespace sibilo
