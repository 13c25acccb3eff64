// The band kernels for AVX2 (4 doubles a vector); see BandKernel.inc.
#define SIBILO_SIMD_LANES 4
#define SIBILO_SIMD_NAMESPACE simd_avx2
#define SIBILO_SIMD_NAME "AVX2"
#include "engine/simd/BandKernel.inc"
