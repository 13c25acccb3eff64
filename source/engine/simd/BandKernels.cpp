/*
 * Picks which build of the vector kernels the program runs. Each instruction set's three kernel
 * tables are bound into one InstructionSet, and collect lists the sets this processor supports.
 * chosenSet settles on one of them at the first call, and bandKernels, transformKernels and
 * converterKernels all read from that choice, so the three never come from different sets. The
 * available... functions list every runnable set instead, regardless of the choice.
 */
#include "engine/simd/BandLanes.h"
#include "engine/simd/ConversionJob.h"
#include "engine/simd/TransformPlan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
// The extern matters: a const at namespace scope is otherwise local to its own source file, and
// these tables are defined elsewhere.
extern const BandKernels kernels;
extern const TransformKernels transformKernels;
extern const ConverterKernels converterKernels;
// Only references are bound here, so this does not depend on the tables being initialised first.
const InstructionSet set { kernels, transformKernels, converterKernels };
} // namespace simd_baseline
#if defined(__x86_64__) || defined(_M_X64)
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
    // Counts every runnable set, even those that no longer fit in out. With room for 1 and two
    // sets available, one pointer is written and 2 is returned, so callers must bound their loops
    // by capacity as well.
    int n = 0;
    const auto add = [&] (const InstructionSet& set) {
        if (n < capacity)
            out[n] = &pick (set);
        ++n;
    };
#if defined(__x86_64__) || defined(_M_X64)
    // Fills in the processor data that __builtin_cpu_supports reads, in case this runs before the
    // runtime's own constructors have done so.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        add (simd_avx512::set);
    if (__builtin_cpu_supports ("avx2"))
        add (simd_avx2::set);
#endif
    // Added without a test, so the list has at least one entry and chosenSet can rely on sets[0].
    add (simd_baseline::set);
    return n;
}

const InstructionSet& wholeSet (const InstructionSet& set) noexcept
{
    return set;
}

// The widest set the processor runs, unless SIBILO_KERNELS names another one it runs
// ("baseline", "AVX2", "AVX-512"): for comparing them in the benchmark. Chosen once.
const InstructionSet& chosenSet() noexcept
{
    // The environment variable is read during this one initialisation; changing it later has no
    // effect.
    static const InstructionSet* const chosen = [] {
        const InstructionSet* sets[4] {};
        const int count = std::min (collect (sets, 4, wholeSet), 4);
        if (const char* wanted = std::getenv ("SIBILO_KERNELS"))
            for (int k = 0; k < count; ++k)
                if (std::strcmp (sets[k]->bands.name, wanted) == 0)
                    return sets[k];
        // Reached when no name is given or none matches exactly, case included: "avx2" does not
        // match "AVX2" and ends up here with the widest set.
        return sets[0];
    }();
    return *chosen;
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

// A capacity of 0 writes nothing and just returns the number of sets, which helps to size the
// array.
int availableBandKernels (const BandKernels** out, int capacity) noexcept
{
    return collect (out, capacity, bandsOf);
}

const BandKernels& bandKernels() noexcept
{
    return chosenSet().bands;
}

int availableTransformKernels (const TransformKernels** out, int capacity) noexcept
{
    return collect (out, capacity, transformOf);
}

const TransformKernels& transformKernels() noexcept
{
    return chosenSet().transform;
}

int availableConverterKernels (const ConverterKernels** out, int capacity) noexcept
{
    return collect (out, capacity, converterOf);
}

const ConverterKernels& converterKernels() noexcept
{
    return chosenSet().converter;
}
} // namespace sibilo
