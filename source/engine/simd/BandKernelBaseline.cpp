// The band kernels for baseline (2 doubles a vector); see BandKernel.inc.
#define SIBILO_SIMD_LANES 2
#define SIBILO_SIMD_NAMESPACE simd_baseline
#define SIBILO_SIMD_NAME "baseline"
#include "engine/simd/BandKernel.inc"
