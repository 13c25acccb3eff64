// The engine's vector kernels for AVX2 (4 doubles a vector); see BandKernel.inc,
// TapLineKernel.inc and NarrowBandKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 4
    #define SIBILO_SIMD_NAMESPACE simd_avx2
    #include "engine/simd/BandKernel.inc"
    #include "engine/simd/NarrowBandKernel.inc"
    #include "engine/simd/TapLineKernel.inc"

namespace sibilo::simd_avx2
{
extern const BandKernels kernels;
const BandKernels kernels {
    "AVX2", lanes, filterBankGroup, spectralGroup, tapLineBatch, batchSamples, narrowBandPoints
};
} // namespace sibilo::simd_avx2
#endif
