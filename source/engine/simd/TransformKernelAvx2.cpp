// The frame transform kernels for AVX2 (8 floats a vector); see TransformKernel.inc.
#define SIBILO_SIMD_LANES 4
#define SIBILO_SIMD_NAMESPACE simd_avx2
#include "engine/simd/TransformKernel.inc"

namespace sibilo::simd_avx2
{
extern const TransformKernels transformKernels;
const TransformKernels transformKernels { "AVX2", width, forward, forwardHalf };
} // namespace sibilo::simd_avx2
