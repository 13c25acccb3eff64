// The sample-rate converter kernels for baseline (2 doubles a vector); see ConverterKernel.inc.
#define SIBILO_SIMD_LANES 2
#define SIBILO_SIMD_NAMESPACE simd_baseline
#include "engine/simd/ConverterKernel.inc"

namespace sibilo::simd_baseline
{
extern const ConverterKernels converterKernels;
const ConverterKernels converterKernels { "baseline", lanes, convert };
} // namespace sibilo::simd_baseline
