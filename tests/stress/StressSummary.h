#pragma once

#include "AudioThreadProbe.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace sibilo::stress
{
// The figures the suite prints when it ends, gathered from every case of every format.
class StressSummary
{
public:
    static StressSummary& get();

    void noteFormat (const std::string& format);
    void noteRateAndBlockSize (const std::string& format, double rate, int blockSize);
    void noteAutomationEvents (long events);
    void noteEditorCycles (long cycles);

    // One process call: what the probe saw, whether the plug-in's reported latency
    // changed in it (the framework then notifies the host from that call) and how many
    // host parameter changes may have reached it (the framework notifies their listeners).
    void noteBlock (const std::string& format, const struct BlockResult& block);

    // Called from ThreadSanitizer's report hook: touches nothing but one atomic.
    void noteSanitizerReport() noexcept;
    long sanitizerReports() const;

    // Calls seen in process calls of every kind: ordinary blocks, blocks that received
    // parameter changes and blocks that changed the latency.
    ProbeCounts callsOfAllBlocks() const;

    std::string describe (bool probeAvailable, bool underThreadSanitizer) const;

private:
    struct PerFormat
    {
        std::set<std::pair<double, int>> ratesAndBlocks;
        long blocks = 0;
        long latencyChangeBlocks = 0;
        long parameterChangeBlocks = 0;
        ProbeCounts ordinaryCalls; // blocks without either change
        ProbeCounts latencyChangeCalls;
        ProbeCounts parameterChangeCalls;
        ProbeCounts hostSideCalls;
    };

    mutable std::mutex lock;
    std::map<std::string, PerFormat> formats;
    long automationEvents = 0;
    long editorCycles = 0;
    std::atomic<long> sanitizerReportCount { 0 };
};
} // namespace sibilo::stress
