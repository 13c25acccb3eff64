// The engine's vector kernels for AVX-512 (8 doubles a vector); see BandKernel.inc,
// TapLineKernel.inc and NarrowBandKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 8
    #define SIBILO_SIMD_NAMESPACE simd_avx512
    #include "engine/simd/BandKernel.inc"
    #include "engine/simd/NarrowBandKernel.inc"
    #include "engine/simd/TapLineKernel.inc"

namespace sibilo::simd_avx512
{
extern const BandKernels kernels;
const BandKernels kernels { "AVX-512",    lanes,        filterBankGroup, spectralGroup,
                            tapLineBatch, batchSamples, narrowBandPoints };
} // namespace sibilo::simd_avx512
#endif
