// The frame transform kernels for AVX-512 (16 floats a vector); see TransformKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 8
    #define SIBILO_SIMD_NAMESPACE simd_avx512
    #include "engine/simd/TransformKernel.inc"

namespace sibilo::simd_avx512
{
extern const TransformKernels transformKernels;
const TransformKernels transformKernels { "AVX-512", width, forward, forwardHalf };
} // namespace sibilo::simd_avx512
#endif
