// A stand-in for a plug-in binary: loaded at run time by the probe's own test, it makes
// each kind of call the probe must see when a loaded binary makes it.

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Keeps the compiler from leaving out allocations whose results nobody reads.
void* volatile sink = nullptr;
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int sibiloProbeTargetWork (int n)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold (lock);

    auto values = std::make_unique<std::vector<int>> ((size_t) n, 1); // operator new twice
    void* raw = std::malloc ((size_t) n);
    raw = std::realloc (raw, (size_t) n * 2);
    void* zeroed = std::calloc ((size_t) n, 1);
    sink = raw;
    sink = zeroed;
    const int sum = (*values)[0] + static_cast<char*> (zeroed)[0];
    std::free (zeroed);
    std::free (raw);
    return sum;
}
