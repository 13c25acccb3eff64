// The frame transform kernels for AVX2 (8 floats a vector); see TransformKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 4
    #define SIBILO_SIMD_NAMESPACE simd_avx2
    #include "engine/simd/TransformKernel.inc"

namespace sibilo::simd_avx2
{
extern const TransformKernels transformKernels;
const TransformKernels transformKernels { "AVX2", width, forward, forwardHalf };
} // namespace sibilo::simd_avx2
#endif
