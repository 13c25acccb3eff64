/*
 * Asks the processor at run time which kernel sets it can run and lists them widest first; both
 * lookups below read that list, so its order decides their result.
 */
#include "engine/simd/KernelSet.h"

#include <algorithm>

namespace sibilo
{
namespace simd_baseline
{
extern const KernelSet kernelSet;
} // namespace simd_baseline
#if defined(__x86_64__) || defined(_M_X64)
namespace simd_avx2
{
extern const KernelSet kernelSet;
} // namespace simd_avx2
namespace simd_avx512
{
extern const KernelSet kernelSet;
} // namespace simd_avx512
#endif

int availableKernelSets (const KernelSet** out, int capacity) noexcept
{
    int n = 0;
    const auto add = [&] (const KernelSet& set) {
        // The count goes on past capacity: with capacity 1 on a processor with AVX2 but no
        // AVX-512, one pointer is written and 2 returned.
        if (n < capacity)
            out[n] = &set;
        ++n;
    };
#if defined(__x86_64__) || defined(_M_X64)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        add (simd_avx512::kernelSet);
    if (__builtin_cpu_supports ("avx2"))
        add (simd_avx2::kernelSet);
#endif
    add (simd_baseline::kernelSet);
    return n;
}

const KernelSet& widestKernelSet() noexcept
{
    static const KernelSet* const widest = [] {
        // One slot is enough, as the widest comes first, and the unconditional baseline keeps it
        // from staying null.
        const KernelSet* sets[1] {};
        availableKernelSets (sets, 1);
        return sets[0];
    }();
    return *widest;
}

const KernelSet* kernelSetNamed (std::string_view name) noexcept
{
    const KernelSet* sets[4] {};
    // The returned count can exceed the array's room, so it is clamped before indexing.
    const int count = std::min (availableKernelSets (sets, 4), 4);
    for (int k = 0; k < count; ++k)
        if (name == sets[k]->name)
            return sets[k];
    return nullptr;
}
} // namespace sibilo
