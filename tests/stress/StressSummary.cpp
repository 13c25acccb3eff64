/*
 * Gathers the suite's figures in one process-wide object and turns them into text. The note
 * methods file their numbers under one mutex, mostly by format name, so several threads can report
 * at once; sanitizer reports go to a separate atomic. noteBlock() sorts each block into one of
 * three groups, which callsOfAllBlocks() adds up again and describe() prints apart. Formats are
 * printed in the map's key order.
 */
#include "StressSummary.h"

#include "StressPlugin.h"
#include "XErrors.h"

#include <sstream>

namespace sibilo::stress
{
StressSummary& StressSummary::get()
{
    static StressSummary summary;
    return summary;
}

void StressSummary::noteFormat (const std::string& format)
{
    const std::lock_guard<std::mutex> hold (lock);
    // The lookup alone creates an empty entry, so a format that loaded is listed even if it never
    // processes a block.
    formats[format];
}

void StressSummary::noteRateAndBlockSize (const std::string& format, double rate, int blockSize)
{
    const std::lock_guard<std::mutex> hold (lock);
    // A set of pairs: running the same rate and block size again adds nothing.
    formats[format].ratesAndBlocks.insert ({ rate, blockSize });
}

void StressSummary::noteAutomationEvents (long events)
{
    const std::lock_guard<std::mutex> hold (lock);
    automationEvents += events;
}

void StressSummary::noteEditorCycles (long cycles)
{
    const std::lock_guard<std::mutex> hold (lock);
    editorCycles += cycles;
}

void StressSummary::noteBlock (const std::string& format, const BlockResult& block)
{
    const std::lock_guard<std::mutex> hold (lock);
    auto& f = formats[format];
    ++f.blocks;
    f.hostSideCalls += block.hostCalls;
    // The latency test comes first, so a block with both kinds of change is filed only under
    // latency. The groups must stay exclusive, because describe() finds the ordinary blocks by
    // subtraction.
    if (block.latencyChanged)
    {
        ++f.latencyChangeBlocks;
        f.latencyChangeCalls += block.calls;
    }
    else if (block.parameterChanges > 0)
    {
        ++f.parameterChangeBlocks;
        f.parameterChangeCalls += block.calls;
    }
    else
        f.ordinaryCalls += block.calls;
}

void StressSummary::noteSanitizerReport() noexcept
{
    // Takes no lock: the reporting thread may already hold the mutex, which is not recursive, and
    // would then block on itself.
    ++sanitizerReportCount;
}

long StressSummary::sanitizerReports() const
{
    return sanitizerReportCount.load();
}

ProbeCounts StressSummary::callsOfAllBlocks() const
{
    const std::lock_guard<std::mutex> hold (lock);
    ProbeCounts sum;
    // Host-side calls are left out, since this total is about the plug-in's own calls.
    for (const auto& [name, f] : formats)
    {
        sum += f.ordinaryCalls;
        sum += f.parameterChangeCalls;
        sum += f.latencyChangeCalls;
    }
    return sum;
}

std::string StressSummary::describe (bool probeAvailable, bool underThreadSanitizer) const
{
    // Held for the whole text so that the figures agree with each other. Calling another method
    // here that takes the lock would deadlock.
    const std::lock_guard<std::mutex> hold (lock);
    std::ostringstream out;
    out << "stress summary\n";

    std::string names;
    for (const auto& [name, f] : formats)
        names += (names.empty() ? "" : ", ") + name;
    out << "  formats:                      " << (names.empty() ? "none" : names) << "\n";

    long blocks = 0;
    for (const auto& [name, f] : formats)
    {
        std::set<double> rates;
        std::set<int> sizes;
        for (const auto& [rate, size] : f.ratesAndBlocks)
        {
            rates.insert (rate);
            sizes.insert (size);
        }
        // The last figure counts distinct pairs and equals the product only when each rate ran
        // with each size.
        out << "  " << name << " host rates x block sizes:  " << rates.size() << " x " << sizes.size() << " = "
            << f.ratesAndBlocks.size() << " combinations\n";
        blocks += f.blocks;
    }
    out << "  automation events applied:    " << automationEvents << "\n";
    out << "  editor open/close cycles:     " << editorCycles << "\n";
    out << "  blocks processed:             " << blocks << "\n";

    for (const auto& [name, f] : formats)
    {
        if (! probeAvailable)
        {
            out << "  " << name << " audio-thread calls:     not counted in a sanitizer build\n";
            continue;
        }
        // Ordinary blocks have no counter of their own: of 100 blocks with 4 latency changes and
        // 10 parameter changes, 86 remain.
        out << "  " << name << " audio thread, " << f.blocks - f.latencyChangeBlocks - f.parameterChangeBlocks
            << " blocks: allocations " << f.ordinaryCalls.allocations() << ", releases " << f.ordinaryCalls.releases()
            << ", locks " << f.ordinaryCalls.locks() << "\n";
        out << "  " << name << " blocks receiving host parameter changes: " << f.parameterChangeBlocks
            << ", calls in them: " << f.parameterChangeCalls.describe() << "\n";
        out << "  " << name << " blocks changing the latency: " << f.latencyChangeBlocks
            << ", calls in them: " << f.latencyChangeCalls.describe() << "\n";
        out << "  " << name << " host side (the framework's hosting code in this program, not the plug-in): "
            << f.hostSideCalls.describe() << "\n";
    }

    out << "  X errors tolerated (Xvfb without a window manager): " << toleratedXErrors() << "\n";
    if (underThreadSanitizer)
        out << "  ThreadSanitizer reports:      " << sanitizerReportCount.load() << "\n";
    else
        out << "  ThreadSanitizer reports:      not run in this build (see the ThreadSanitizer command)\n";
    return out.str();
}
} // namespace sibilo::stress
