// The band kernels for AVX-512 (8 doubles a vector); see BandKernel.inc.
#define SIBILO_SIMD_LANES 8
#define SIBILO_SIMD_NAMESPACE simd_avx512
#define SIBILO_SIMD_NAME "AVX-512"
#include "engine/simd/BandKernel.inc"
