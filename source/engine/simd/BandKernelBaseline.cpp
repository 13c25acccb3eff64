// The engine's vector kernels for baseline (2 doubles a vector); see BandKernel.inc,
// TapLineKernel.inc and NarrowBandKernel.inc.
#define SIBILO_SIMD_LANES 2
#define SIBILO_SIMD_NAMESPACE simd_baseline
#include "engine/simd/BandKernel.inc"
#include "engine/simd/NarrowBandKernel.inc"
#include "engine/simd/TapLineKernel.inc"

namespace sibilo::simd_baseline
{
extern const BandKernels kernels;
const BandKernels kernels { "baseline",   lanes,        filterBankGroup, spectralGroup,
                            tapLineBatch, batchSamples, narrowBandPoints };
} // namespace sibilo::simd_baseline
