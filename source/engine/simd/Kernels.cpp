// The engine's vector kernels, compiled once per instruction set: the build defines
// SIBILO_SIMD_LANES (doubles per vector), SIBILO_SIMD_NAMESPACE (where this copy's
// code lives, so that copies for different sets never meet at link time) and
// SIBILO_SIMD_NAME, and gives the compiler the set's flags (source/engine/CMakeLists.txt).
// The wide sets exist only for x86-64; their copies compile to nothing for another
// processor (the arm64 slice of a universal macOS build).

#if ! defined(SIBILO_SIMD_LANES) || ! defined(SIBILO_SIMD_NAMESPACE) || ! defined(SIBILO_SIMD_NAME)
    #error "the build defines SIBILO_SIMD_LANES, SIBILO_SIMD_NAMESPACE and SIBILO_SIMD_NAME for this source"
#endif

#if SIBILO_SIMD_LANES == 2 || defined(__x86_64__) || defined(_M_X64)
    #include "engine/simd/KernelSet.h"

    #include "engine/simd/BandKernel.inc"
    #include "engine/simd/BandSumKernel.inc"
    #include "engine/simd/BinPowerKernel.inc"
    #include "engine/simd/ConverterKernel.inc"
    #include "engine/simd/NarrowBandKernel.inc"
    #include "engine/simd/TapLineKernel.inc"
    #include "engine/simd/TransformKernel.inc"

namespace sibilo::SIBILO_SIMD_NAMESPACE
{
extern const KernelSet kernelSet;
const KernelSet kernelSet {
    SIBILO_SIMD_NAME,
    lanes,
    filterBankGroup,
    spectralGroup,
    addBandSums,
    tapLineBatch,
    batchSamples,
    narrowBandPoints,
    binPowers,
    { frame_transform::width, frame_transform::forward, frame_transform::forwardHalf,
      frame_transform::forwardHalfLeading },
    { lanes, rate_conversion::convert },
};
} // namespace sibilo::SIBILO_SIMD_NAMESPACE
#endif
