/*
 * Runs the processor against the clock, as a live host would. printDeadlineTable starts a process
 * that competes for the cores and calls printTable under a real-time priority, if granted, and
 * then under the ordinary one. For each scenario and block size, measure sleeps until a block is
 * due, changes settings every half second, times processBlock and returns shares of the deadline.
 * Playback is paced in real time, so with five scenarios at two sizes a table takes about ten
 * times the given seconds. The competing process must be forked before the priority is raised.
 */
#include "DeadlineBench.h"

#include "engine/pipeline/BlockPipeline.h"
#include "engine/settings/SettingsLayers.h"
#include "processor/SibiloProcessor.h"
#include "render/ParameterText.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sibilo::bench
{
namespace
{
// setup is applied before the processor is prepared. measure takes changes by index modulo their
// number, so the list must not be empty, and its last entry should leave a state in which the
// first is a real change again.
struct Scenario
{
    const char* name;
    std::vector<const char*> setup;
    std::vector<std::vector<const char*>> changes; // applied in turn, one every half second
};

const std::vector<Scenario> scenarios {
    { "bands 22 > 128 > 22 > 64, start 200, end 6000",
      {},
      { { "bands=128" },
        { "bands=22" },
        { "bands=64" },
        { "start=200" },
        { "end=6000" },
        { "bands=22", "start=140", "end=8000" } } },
    { "mode filter bank <> spectral, 128 bands", { "bands=128" }, { { "mode=1" }, { "mode=0" } } },
    { "fftFrame 4096 > 128 Fast > 2048, fftLowMs 20 > 0, 128 bands spectral",
      { "bands=128", "mode=1", "fftFrame=4096" },
      { { "fftFrame=128 Fast" }, { "fftFrame=2048" }, { "fftLowMs=20" }, { "fftLowMs=0" }, { "fftFrame=4096" } } },
    { "sampleRate 8000 > 22050 > 48000 > 11025, 64 bands",
      { "bands=64" },
      { { "sampleRate=8000" }, { "sampleRate=22050" }, { "sampleRate=48000" }, { "sampleRate=11025" } } },
    { "carrierBandwidth 86.2 > 10 > 200 > 120, 128 bands",
      { "bands=128" },
      { { "carrierBandwidth=10" },
        { "carrierBandwidth=200" },
        { "carrierBandwidth=120" },
        { "carrierBandwidth=86.2" } } },
};

const char* describe (BlockPipeline::Installed installed)
{
    using Installed = BlockPipeline::Installed;
    switch (installed)
    {
        case Installed::nothing: return "no design";
        case Installed::bankLayout: return "a filter-bank layout";
        case Installed::carrierWidths: return "carrier widths";
        case Installed::spectralLayout: return "a spectral layout";
        case Installed::engineSwitch: return "the other mode or size";
        case Installed::wholeSettings: return "every setting at a new rate";
    }
    return "?";
}

// What this thread has met so far: minor page faults and involuntary context switches.
struct ThreadCounts
{
    long minorFaults = 0;
    long involuntarySwitches = 0;

    // RUSAGE_THREAD limits the totals to the calling thread. They only grow, so measure takes one
    // reading on either side of a block and subtracts.
    static ThreadCounts now() noexcept
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return { usage.ru_minflt, usage.ru_nivcsw };
    }
};

struct WorstBlock
{
    double share = 0.0; // of the deadline
    double at = 0.0;    // seconds into the run
    BlockPipeline::Installed installed = BlockPipeline::Installed::nothing;
    long minorFaults = 0;
    long involuntarySwitches = 0;
};

struct Shares
{
    double high = 0.0; // 99.9th percentile
    double median = 0.0;
    double slowestDesignMs = 0.0; // from a change to its layout in effect
    WorstBlock worst;
};

Shares measure (const Scenario& scenario, const juce::AudioBuffer<float>& input, double rate, int blockSize,
                double seconds, const KernelSet& kernels)
{
    SibiloProcessor processor;
    processor.getPipeline().setKernels (&kernels);
    processor.setNonRealtime (false);
    for (const auto* setting : scenario.setup)
        render::applySetting (processor.parameters, setting);
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (int64_t) (seconds * rate);
    const auto changeEvery = (int64_t) (0.5 * rate);
    const double deadline = blockSize / rate;
    std::vector<double> times;
    times.reserve ((size_t) (total / blockSize + 1));
    size_t nextChange = 0;
    // Negative means that no change is waiting to take effect.
    double changedAt = -1.0;
    double slowestDesign = 0.0;
    WorstBlock worst;
    auto& pipeline = processor.getPipeline();

    // Blocks come at the pace of playback, as a host's audio callback does: the
    // thread sleeps between them and the designer gets the time in between.
    const auto blockDuration = std::chrono::duration<double> (deadline);
    auto due = std::chrono::steady_clock::now();

    for (int64_t position = 0; position + blockSize <= total; position += blockSize)
    {
        // Adding to the previous due time rather than to the current time keeps a late wake-up
        // from shifting the blocks after it. When the thread has fallen behind, sleep_until
        // returns at once and the blocks catch up.
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
        std::this_thread::sleep_until (due);

        // True for the block whose end reaches or passes a half-second mark. At 48 kHz and 512
        // samples the first is the one at 23552, since 23552 / 24000 is 0 and 24064 / 24000 is 1.
        // The settings are applied before the clock is read, so only what processBlock does about
        // them is timed.
        if (position / changeEvery != (position + blockSize) / changeEvery)
        {
            for (const auto* setting : scenario.changes[nextChange % scenario.changes.size()])
                render::applySetting (processor.parameters, setting);
            ++nextChange;
            // A change that is still pending drops out of the timing here, as the newer one
            // restarts it.
            changedAt = (double) position / rate;
        }

        const int offset = (int) (position % (input.getNumSamples() - blockSize));
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, offset, blockSize);

        // The counters are read outside the two clock readings, so the cost of getrusage does not
        // enter the block's time.
        const auto countsBefore = ThreadCounts::now();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        const auto end = std::chrono::steady_clock::now();
        const auto countsAfter = ThreadCounts::now();

        // A block of 512 at 48 kHz has 10.67 ms; taking 2.67 ms gives 0.25, and anything above 1
        // is late.
        const double share = std::chrono::duration<double> (end - start).count() / deadline;
        times.push_back (share);
        if (share > worst.share)
            worst = { share, position / rate, pipeline.view().lastInstalled,
                      countsAfter.minorFaults - countsBefore.minorFaults,
                      countsAfter.involuntarySwitches - countsBefore.involuntarySwitches };

        // Time is counted in audio, up to the end of the first block after which the wanted layout
        // is in effect. A change at sample 23552 that is in effect after the block ending at 25088
        // took 1536 samples, or 32 ms; one block is the least possible. A change that never gets
        // that far adds nothing.
        if (changedAt >= 0.0
            && pipeline.layoutInEffect (pipeline.wantedLayout (settingsForEngines (processor.snapshotSettings()))))
        {
            slowestDesign = std::max (slowestDesign, (double) (position + blockSize) / rate - changedAt);
            changedAt = -1.0;
        }
        if (std::getenv ("SIBILO_BENCH_TRACE") != nullptr && share > 0.3)
            std::printf ("  block at %.3f s took %.1f%% (change %zu)\n", position / rate, 100.0 * share, nextChange);
    }

    // Sorting loses the order in time, so the worst block had to be noted in the loop. Ten seconds
    // in blocks of 512 give 937 times, and the 99.9% entry is index 935, the second slowest; in
    // blocks of 64 it is index 7491 of 7500, with eight after it.
    std::sort (times.begin(), times.end());
    Shares s;
    s.high = times[(size_t) ((double) (times.size() - 1) * 0.999)];
    s.median = times[times.size() / 2];
    s.slowestDesignMs = 1000.0 * slowestDesign;
    s.worst = worst;
    return s;
}

// A process that keeps one core busy for as long as it lives, as another program on
// the machine would (a second host, a build, a browser).
class BusyProcess
{
public:
    // The child never leaves this constructor, so it runs neither the caller's code nor the
    // destructor. volatile keeps the compiler from dropping the loop's writes.
    BusyProcess()
        : pid (fork())
    {
        if (pid == 0)
        {
            volatile unsigned long spin = 0;
            while (true)
                spin = spin + 1;
        }
    }

    ~BusyProcess()
    {
        // The test matters after a failed fork: kill with a pid of -1 would signal every process
        // this user may signal. waitpid then collects the child, which would otherwise remain as a
        // zombie.
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    BusyProcess (const BusyProcess&) = delete;
    BusyProcess& operator= (const BusyProcess&) = delete;

    bool running() const noexcept { return pid > 0; }

private:
    pid_t pid;
};

void printTable (const juce::AudioBuffer<float>& input, double rate, double seconds, const KernelSet& kernels)
{
    std::printf ("%-72s %5s %8s %8s %8s %10s\n", "scenario", "block", "worst", "99.9%", "median", "in effect");
    for (const auto& scenario : scenarios)
        for (const int blockSize : { 512, 64 })
        {
            const auto s = measure (scenario, input, rate, blockSize, seconds, kernels);
            std::printf ("%-72s %5d %7.1f%% %7.1f%% %7.1f%% %7.0f ms\n", scenario.name, blockSize,
                         100.0 * s.worst.share, 100.0 * s.high, 100.0 * s.median, s.slowestDesignMs);
            std::printf ("%-72s       worst block at %.2f s: installed %s, %ld minor page faults, %ld involuntary "
                         "context switches\n",
                         "", s.worst.at, describe (s.worst.installed), s.worst.minorFaults,
                         s.worst.involuntarySwitches);
        }
}
} // namespace

void printDeadlineTable (const juce::AudioBuffer<float>& input, double rate, double seconds, const KernelSet& kernels)
{
    std::printf ("Block time as a share of the deadline (the block's duration), real-time mode, blocks\n"
                 "at the pace of playback, one heavy parameter change every 0.5 s, %.0f s per scenario,\n"
                 "with one busy process competing for the cores:\n",
                 seconds);

    // Forked before this thread raises its priority, because a child inherits the scheduling
    // policy and would otherwise spin at real-time priority. It lives until the function returns
    // and so competes in both tables.
    BusyProcess competitor;
    if (! competitor.running())
        std::printf ("(the competing process could not be started; measuring without it)\n");

    // Hosts with real-time rights run their audio thread at a real-time priority.
    sched_param realTime {};
    realTime.sched_priority = 70;
    if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &realTime) == 0)
    {
        std::printf ("\naudio thread at SCHED_FIFO (a host with real-time rights):\n");
        printTable (input, rate, seconds, kernels);
    }
    else
    {
        std::printf ("\nSCHED_FIFO refused on this system: no real-time run\n");
    }

    // Hosts without them (JACK or Ardour on a desktop without real-time rights) run it
    // at the ordinary priority, the same as any other program.
    sched_param ordinary {};
    // SCHED_OTHER takes only priority 0, which the braces above set. The call also ends the
    // real-time policy of the first table, without which the second would repeat it.
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &ordinary);
    std::printf ("\naudio thread at the ordinary priority (a host without real-time rights):\n");
    printTable (input, rate, seconds, kernels);
}
} // namespace sibilo::bench
