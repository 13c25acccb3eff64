#include "engine/simd/BandLanes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sibilo
{
namespace simd_baseline
{
extern const BandKernels kernels;
}
#if defined(__x86_64__) || defined(_M_X64)
namespace simd_avx2
{
extern const BandKernels kernels;
}
namespace simd_avx512
{
extern const BandKernels kernels;
}
#endif

namespace
{
// The kernels this processor can run, widest first.
int collect (const BandKernels** out, int capacity) noexcept
{
    int n = 0;
    const auto add = [&] (const BandKernels& k) {
        if (n < capacity)
            out[n] = &k;
        ++n;
    };
#if defined(__x86_64__) || defined(_M_X64)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        add (simd_avx512::kernels);
    if (__builtin_cpu_supports ("avx2"))
        add (simd_avx2::kernels);
#endif
    add (simd_baseline::kernels);
    return n;
}
} // namespace

int availableBandKernels (const BandKernels** out, int capacity) noexcept
{
    return collect (out, capacity);
}

const BandKernels& bandKernels() noexcept
{
    // The widest the processor runs, unless SIBILO_KERNELS names another one it runs
    // ("baseline", "AVX2", "AVX-512"): for comparing them in the benchmark.
    static const BandKernels* const chosen = [] {
        const BandKernels* available[4] {};
        const int count = std::min (collect (available, 4), 4);
        if (const char* wanted = std::getenv ("SIBILO_KERNELS"))
            for (int k = 0; k < count; ++k)
                if (std::strcmp (available[k]->name, wanted) == 0)
                    return available[k];
        return available[0];
    }();
    return *chosen;
}
} // namespace sibilo
