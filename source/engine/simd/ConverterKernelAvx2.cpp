// The sample-rate converter kernels for AVX2 (4 doubles a vector); see ConverterKernel.inc.
#if defined(__x86_64__) || defined(_M_X64)
    #define SIBILO_SIMD_LANES 4
    #define SIBILO_SIMD_NAMESPACE simd_avx2
    #include "engine/simd/ConverterKernel.inc"

namespace sibilo::simd_avx2
{
extern const ConverterKernels converterKernels;
const ConverterKernels converterKernels { "AVX2", lanes, convert };
} // namespace sibilo::simd_avx2
#endif
