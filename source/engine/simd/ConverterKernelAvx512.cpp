// The sample-rate converter kernels for AVX-512 (8 doubles a vector); see ConverterKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 8
    #define SIBILO_SIMD_NAMESPACE simd_avx512
    #include "engine/simd/ConverterKernel.inc"

namespace sibilo::simd_avx512
{
extern const ConverterKernels converterKernels;
const ConverterKernels converterKernels { "AVX-512", lanes, convert };
} // namespace sibilo::simd_avx512
#endif
