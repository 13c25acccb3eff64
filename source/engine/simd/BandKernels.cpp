#include "engine/simd/BandLanes.h"
#include "engine/simd/ConversionJob.h"
#include "engine/simd/TransformPlan.h"

namespace sibilo
{
namespace
{
// The kernels of one instruction set.
struct InstructionSet
{
    const BandKernels& bands;
    const TransformKernels& transform;
    const ConverterKernels& converter;
};
} // namespace

namespace simd_baseline
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
extern const ConverterKernels converterKernels;
const InstructionSet set { kernels, transformKernels, converterKernels };
} // namespace simd_baseline
#if defined(SIBILO_HAVE_X86_KERNELS)
namespace simd_avx2
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
extern const ConverterKernels converterKernels;
const InstructionSet set { kernels, transformKernels, converterKernels };
} // namespace simd_avx2
namespace simd_avx512
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
extern const ConverterKernels converterKernels;
const InstructionSet set { kernels, transformKernels, converterKernels };
} // namespace simd_avx512
#endif

namespace
{
// The kernels this processor can run, widest first.
template <typename Table>
int collect (const Table** out, int capacity, const Table& (*pick) (const InstructionSet&) ) noexcept
{
    int n = 0;
    const auto add = [&] (const InstructionSet& set) {
        if (n < capacity)
            out[n] = &pick (set);
        ++n;
    };
#if defined(SIBILO_HAVE_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        add (simd_avx512::set);
    if (__builtin_cpu_supports ("avx2"))
        add (simd_avx2::set);
#endif
    add (simd_baseline::set);
    return n;
}

template <typename Table>
const Table& widest (const Table& (*pick) (const InstructionSet&) ) noexcept
{
    const Table* first[1] {};
    collect (first, 1, pick);
    return *first[0];
}

const BandKernels& bandsOf (const InstructionSet& set) noexcept
{
    return set.bands;
}

const TransformKernels& transformOf (const InstructionSet& set) noexcept
{
    return set.transform;
}

const ConverterKernels& converterOf (const InstructionSet& set) noexcept
{
    return set.converter;
}
} // namespace

int availableBandKernels (const BandKernels** out, int capacity) noexcept
{
    return collect (out, capacity, bandsOf);
}

const BandKernels& bandKernels() noexcept
{
    static const BandKernels& chosen = widest (bandsOf);
    return chosen;
}

int availableTransformKernels (const TransformKernels** out, int capacity) noexcept
{
    return collect (out, capacity, transformOf);
}

const TransformKernels& transformKernels() noexcept
{
    static const TransformKernels& chosen = widest (transformOf);
    return chosen;
}

int availableConverterKernels (const ConverterKernels** out, int capacity) noexcept
{
    return collect (out, capacity, converterOf);
}

const ConverterKernels& converterKernels() noexcept
{
    static const ConverterKernels& chosen = widest (converterOf);
    return chosen;
}
} // namespace sibilo
