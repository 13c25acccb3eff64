// The sample-rate converter kernels for AVX-512 (8 doubles a vector); see ConverterKernel.inc.
#define SIBILO_SIMD_LANES 8
#define SIBILO_SIMD_NAMESPACE simd_avx512
#include "engine/simd/ConverterKernel.inc"

namespace sibilo::simd_avx512
{
extern const ConverterKernels converterKernels;
const ConverterKernels converterKernels { "AVX-512", lanes, convert };
} // namespace sibilo::simd_avx512
