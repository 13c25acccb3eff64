#include "engine/simd/BandLanes.h"
#include "engine/simd/TransformPlan.h"

namespace sibilo
{
namespace simd_baseline
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
} // namespace simd_baseline
#if defined(SIBILO_HAVE_X86_KERNELS)
namespace simd_avx2
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
} // namespace simd_avx2
namespace simd_avx512
{
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
} // namespace simd_avx512
#endif

namespace
{
// The kernels this processor can run, widest first: `pick` takes the table of one
// instruction set out of its namespace's pair.
template <typename Table, typename Pick>
int collect (const Table** out, int capacity, Pick pick) noexcept
{
    int n = 0;
    const auto add = [&] (const Table& k) {
        if (n < capacity)
            out[n] = &k;
        ++n;
    };
#if defined(SIBILO_HAVE_X86_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        add (pick (simd_avx512::kernels, simd_avx512::transformKernels));
    if (__builtin_cpu_supports ("avx2"))
        add (pick (simd_avx2::kernels, simd_avx2::transformKernels));
#endif
    add (pick (simd_baseline::kernels, simd_baseline::transformKernels));
    return n;
}

const BandKernels& bandsOf (const BandKernels& bands, const TransformKernels&) noexcept
{
    return bands;
}

const TransformKernels& transformOf (const BandKernels&, const TransformKernels& transform) noexcept
{
    return transform;
}
} // namespace

int availableBandKernels (const BandKernels** out, int capacity) noexcept
{
    return collect (out, capacity, bandsOf);
}

const BandKernels& bandKernels() noexcept
{
    static const BandKernels* const chosen = [] {
        const BandKernels* widest[1] {};
        collect (widest, 1, bandsOf);
        return widest[0];
    }();
    return *chosen;
}

int availableTransformKernels (const TransformKernels** out, int capacity) noexcept
{
    return collect (out, capacity, transformOf);
}

const TransformKernels& transformKernels() noexcept
{
    static const TransformKernels* const chosen = [] {
        const TransformKernels* widest[1] {};
        collect (widest, 1, transformOf);
        return widest[0];
    }();
    return *chosen;
}
} // namespace sibilo
