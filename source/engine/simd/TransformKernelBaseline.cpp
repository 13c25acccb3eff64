// The frame transform kernels for baseline (4 floats a vector); see TransformKernel.inc.
#define SIBILO_SIMD_LANES 2
#define SIBILO_SIMD_NAMESPACE simd_baseline
#include "engine/simd/TransformKernel.inc"

namespace sibilo::simd_baseline
{
extern const TransformKernels transformKernels;
const TransformKernels transformKernels { "baseline", width, forward, forwardHalf };
} // namespace sibilo::simd_baseline
