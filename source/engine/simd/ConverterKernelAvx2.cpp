// The sample-rate converter kernels for AVX2 (4 doubles a vector); see ConverterKernel.inc.
#define SIBILO_SIMD_LANES 4
#define SIBILO_SIMD_NAMESPACE simd_avx2
#include "engine/simd/ConverterKernel.inc"

namespace sibilo::simd_avx2
{
extern const ConverterKernels converterKernels;
const ConverterKernels converterKernels { "AVX2", lanes, convert };
} // namespace sibilo::simd_avx2
