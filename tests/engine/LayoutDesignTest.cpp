#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#if defined(__linux__)
    #include <pthread.h>
    #include <sched.h>
#endif

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// A steady stereo input: a few partials, a little noise.
struct SteadyInput
{
    std::vector<float> left = whiteNoise (rate, 0.05, 5u);
    std::vector<float> right = whiteNoise (rate, 0.05, 6u);
    size_t position = 0;

    SteadyInput()
    {
        for (const double hz : { 180.0, 610.0, 1900.0, 4300.0 })
        {
            const auto tone = sineWave (hz, rate, (int) left.size(), 0.15);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] += tone[i];
                right[i] += 0.5f * tone[i];
            }
        }
    }

    void next (std::vector<float>& l, std::vector<float>& r)
    {
        l.resize (blockSize);
        r.resize (blockSize);
        for (int i = 0; i < blockSize; ++i, position = (position + 1) % left.size())
        {
            l[(size_t) i] = left[position];
            r[(size_t) i] = right[position];
        }
    }
};

struct Recording
{
    std::vector<float> output; // left, all blocks
    bool finite = true;
};

void processBlock (PipelineRig& rig, SteadyInput& input, Recording& run)
{
    std::vector<float> l, r;
    input.next (l, r);
    rig.process (l, r);
    for (size_t i = 0; i < l.size(); ++i)
    {
        run.finite = run.finite && std::isfinite (l[i]) && std::isfinite (r[i]);
        run.output.push_back (l[i]);
    }
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < to && i < x.size(); ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

struct HeavyChange
{
    const char* name;
    std::function<void (EngineSettings&)> before;
    std::vector<std::function<void (EngineSettings&)>> steps; // on consecutive blocks; the last one wins

    // How closely the band levels must agree with the fresh instance's. A new internal
    // rate restarts the converters at another instant than the fresh instance's
    // prepare did, so the two sample the input on grids offset by a fraction of an
    // internal sample; everything else converges to the same levels.
    double levelTolerance = 1e-6;
};

const std::vector<HeavyChange>& heavyChanges()
{
    const auto spectral = [] (EngineSettings& s) { s.spectralMode = true; };
    static const std::vector<HeavyChange> table {
        { "band count",
          [] (EngineSettings&) {},
          { [] (EngineSettings& s) { s.bandCount = 128; }, [] (EngineSettings& s) { s.bandCount = 64; },
            [] (EngineSettings& s) { s.bandCount = 97; } } },
        { "range", [] (EngineSettings&) {}, { [] (EngineSettings& s) {
              s.startHz = 200.0f;
              s.endHz = 6000.0f;
          } } },
        { "carrier bandwidth", [] (EngineSettings& s) { s.bandCount = 128; }, { [] (EngineSettings& s) {
              s.carrierBandwidth = 20.0f;
          } } },
        { "filter bank to spectral", [] (EngineSettings& s) { s.bandCount = 128; }, { spectral } },
        { "spectral to filter bank",
          [] (EngineSettings& s) {
              s.bandCount = 128;
              s.spectralMode = true;
          },
          { [] (EngineSettings& s) { s.spectralMode = false; } } },
        { "analysis size",
          [] (EngineSettings& s) {
              s.spectralMode = true;
              s.fftOrder = 12;
          },
          { [] (EngineSettings& s) { s.fftOrder = 7; }, [] (EngineSettings& s) { s.fftOrder = 11; } } },
        { "low-band budget",
          [] (EngineSettings& s) {
              s.spectralMode = true;
              s.fftOrder = 12;
              s.fftLowMs = 20.0f;
          },
          { [] (EngineSettings& s) { s.fftLowMs = 0.0f; } } },
        { "spectral range", spectral, { [] (EngineSettings& s) { s.endHz = 12000.0f; } } },
        { "internal rate",
          [] (EngineSettings& s) { s.bandCount = 64; },
          { [] (EngineSettings& s) { s.requestedRateHz = 8000.0f; },
            [] (EngineSettings& s) { s.requestedRateHz = 22050.0f; } },
          0.03 },
    };
    return table;
}

// Processes until the designer's work for the current settings is in effect.
bool settle (PipelineRig& rig, SteadyInput& input, Recording& run)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! rig.pipeline.layoutInEffect (rig.pipeline.wantedLayout (settingsForEngines (rig.host.settings))))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        processBlock (rig, input, run);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

void expectSameDesigns (BlockPipeline& live, BlockPipeline& fresh, const char* name)
{
    ASSERT_EQ (live.view().spectralMode, fresh.view().spectralMode) << name;
    ASSERT_EQ (live.view().internalRate, fresh.view().internalRate) << name;

    if (live.view().spectralMode)
    {
        const auto& a = live.view().spectral.layout;
        const auto& b = fresh.view().spectral.layout;
        EXPECT_EQ (a.bandCount, b.bandCount) << name;
        EXPECT_EQ (a.warpCoefficient, b.warpCoefficient) << name;
        EXPECT_EQ (a.analysisTaps, b.analysisTaps) << name;
        EXPECT_EQ (a.analysisLatency, b.analysisLatency) << name;
        EXPECT_EQ (a.window, b.window) << name;
        EXPECT_EQ (a.binBand, b.binBand) << name;
        EXPECT_EQ (a.binWeight, b.binWeight) << name;
        EXPECT_EQ (a.bandDelay, b.bandDelay) << name;
        EXPECT_EQ (a.carrierNorm, b.carrierNorm) << name;
        const auto& fa = live.view().spectral.carriers.channel[1];
        const auto& fb = fresh.view().spectral.carriers.channel[1];
        for (int k = 0; k < a.bandCount; ++k)
        {
            EXPECT_EQ (fa.target[5][k], fb.target[5][k]) << name << k; // a2 of section 1
            EXPECT_EQ (fa.current[0][k], fb.current[0][k]) << name << k;
            EXPECT_EQ (fa.gainTarget[k], fb.gainTarget[k]) << name << k;
        }
        return;
    }

    const auto& ea = live.view().filterBank;
    const auto& eb = fresh.view().filterBank;
    const auto& a = ea.banks[ea.activeBank];
    const auto& b = eb.banks[eb.activeBank];
    ASSERT_EQ (a.count, b.count) << name;
    EXPECT_EQ (a.loHz, b.loHz) << name;
    EXPECT_EQ (a.hiHz, b.hiHz) << name;
    const auto& fa = a.carriers.channel[1];
    const auto& fb = b.carriers.channel[1];
    for (int k = 0; k < a.count; ++k)
    {
        EXPECT_EQ (a.analysis.coefficients[1][k], b.analysis.coefficients[1][k]) << name << k; // a1 of section 0
        EXPECT_EQ (a.analysis.apCoef[k], b.analysis.apCoef[k]) << name << k;
        EXPECT_EQ (a.noiseNorm[(size_t) k], b.noiseNorm[(size_t) k]) << name << k;
        EXPECT_EQ (fa.current[3][k], fb.current[3][k]) << name << k; // b0 of section 1
        EXPECT_EQ (fa.gain[k], fb.gain[k]) << name << k;
        EXPECT_EQ (a.carriers.channel[0].increment[k], b.carriers.channel[0].increment[k]);
    }
}

// The analysed band levels of the engine in effect, left channel.
std::vector<double> bandLevels (const BlockPipeline& pipeline)
{
    const auto p = pipeline.view();
    std::vector<double> levels;
    if (p.spectralMode)
        for (int k = 0; k < p.spectral.settings.bandCount; ++k)
            levels.push_back (p.spectral.channels[0].level[(size_t) k]);
    else
    {
        const auto& bank = p.filterBank.banks[p.filterBank.activeBank];
        for (int k = 0; k < bank.count; ++k)
            levels.push_back (bank.detectors[0].level[k]);
    }
    return levels;
}
} // namespace

// While the host plays in real time, a change that needs a new layout is designed off
// the audio thread: the output stays finite and free of clicks meanwhile, and the
// engine ends up exactly where a fresh instance prepared with the new settings starts.
TEST (EngineLayoutDesigns, HeavyChangesSettleOnTheFreshDesignWithoutAClick)
{
    for (const auto& change : heavyChanges())
    {
        PipelineRig rig;
        rig.host.nonRealtime = false;
        change.before (rig.host.settings);
        rig.prepare (rate);

        SteadyInput input;
        Recording run;
        for (int b = 0; b < 60; ++b)
            processBlock (rig, input, run);
        const size_t changedAt = run.output.size();
        const float ownStep = largestStep (run.output, run.output.size() / 2, changedAt);

        for (const auto& step : change.steps)
        {
            step (rig.host.settings);
            processBlock (rig, input, run);
        }
        ASSERT_TRUE (settle (rig, input, run)) << change.name << ": the design never arrived";
        for (int b = 0; b < 200; ++b)
            processBlock (rig, input, run);

        const size_t settledAt = run.output.size();
        for (int b = 0; b < 400; ++b)
            processBlock (rig, input, run);

        // No step larger than the signal's own, before the change or once settled.
        EXPECT_TRUE (run.finite) << change.name;
        const float settledStep = largestStep (run.output, settledAt, run.output.size());
        EXPECT_LE (largestStep (run.output, changedAt, settledAt), 2.0f * std::max (ownStep, settledStep))
            << change.name;

        // A fresh instance prepared with the final settings, fed the same steady input.
        PipelineRig fresh;
        fresh.host.settings = rig.host.settings;
        fresh.prepare (rate);
        // It starts 200 blocks earlier in the looping input, so that both then see the same samples.
        SteadyInput freshInput;
        const size_t loop = freshInput.left.size();
        freshInput.position = (input.position + loop - (200 * blockSize) % loop) % loop;
        Recording freshRun;
        for (int b = 0; b < 200; ++b)
            processBlock (fresh, freshInput, freshRun);
        for (int b = 0; b < 200; ++b)
        {
            processBlock (rig, input, run);
            processBlock (fresh, freshInput, freshRun);
        }

        expectSameDesigns (rig.pipeline, fresh.pipeline, change.name);
        const auto levels = bandLevels (rig.pipeline);
        const auto freshLevels = bandLevels (fresh.pipeline);
        ASSERT_EQ (levels.size(), freshLevels.size()) << change.name;
        for (size_t k = 0; k < levels.size(); ++k)
            EXPECT_NEAR (levels[k], freshLevels[k], change.levelTolerance * std::max (freshLevels[k], 1e-3))
                << change.name << " band " << k;
    }
}

// The host may switch between playing and rendering offline at any block (an LV2 host's
// free-wheeling does): a layout asked for before, made in a block since, and asked for
// again must still come; and an engine prepared from a design is left with everything of
// the new rate, also what the other engine will need.
TEST (EngineLayoutDesigns, RequestsSurviveOfflineStretchesAndRateChanges)
{
    PipelineRig rig;
    rig.host.nonRealtime = false;
    rig.prepare (rate);
    SteadyInput input;
    Recording run;

    rig.host.settings.bandCount = 64;
    ASSERT_TRUE (settle (rig, input, run));

    rig.host.nonRealtime = true; // an offline stretch changes the layout within its blocks
    rig.host.settings.bandCount = 32;
    for (int b = 0; b < 4; ++b) // past the 10 ms crossfade
        processBlock (rig, input, run);
    EXPECT_EQ (rig.pipeline.view().filterBank.banks[rig.pipeline.view().filterBank.activeBank].count, 32);

    rig.host.nonRealtime = false; // back to the layout asked for before
    rig.host.settings.bandCount = 64;
    ASSERT_TRUE (settle (rig, input, run)) << "the earlier request was taken for answered";

    rig.host.settings.requestedRateHz = 8000.0f;
    ASSERT_TRUE (settle (rig, input, run));
    EXPECT_EQ (rig.pipeline.view().internalRate, 8000.0);
    EXPECT_EQ (rig.pipeline.view().spectral.pinkTable.rate, 8000.0)
        << "the spectral engine kept the old rate's spectrum";

    rig.host.nonRealtime = true; // switching mode offline designs with that spectrum
    rig.host.settings.spectralMode = true;
    processBlock (rig, input, run);
    PipelineRig fresh;
    fresh.host.settings = rig.host.settings;
    fresh.prepare (rate);
    EXPECT_EQ (rig.pipeline.view().spectral.layout.carrierNorm, fresh.pipeline.view().spectral.layout.carrierNorm);
}

#if defined(__linux__)
namespace
{
// Threads of this process that the scheduler serves only when nothing else wants a
// core: policy SCHED_IDLE, or the ordinary policy at the lowest weight (nice 19).
int backgroundThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream file (task.path() / "stat");
        std::string stat ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        // Fields after the command name (which may hold spaces): state is field 3,
        // nice field 19, policy field 41.
        std::istringstream fields (stat.substr (stat.rfind (')') + 2));
        std::vector<std::string> values { "pid", "comm" };
        for (std::string value; fields >> value;)
            values.push_back (value);
        if (values.size() < 41)
            continue;
        const int nice = std::stoi (values[18]);
        const int policy = std::stoi (values[40]);
        constexpr int idlePolicy = 5, ordinaryPolicy = 0;
        if (policy == idlePolicy || (policy == ordinaryPolicy && nice == 19))
            ++count;
    }
    return count;
}
} // namespace

// The designer never takes a core from the audio thread, even when the thread that
// prepares the pipeline (and so creates the designer) runs at a real-time priority.
TEST (EngineLayoutDesigns, DesignerRunsOnlyWhenNothingElseWantsTheCore)
{
    const int before = backgroundThreads();

    sched_param realTime {};
    realTime.sched_priority = 10;
    const bool raised = pthread_setschedparam (pthread_self(), SCHED_FIFO, &realTime) == 0;
    {
        PipelineRig rig;
        rig.host.nonRealtime = false;
        rig.prepare (rate);
        int now = before;
        for (int attempt = 0; attempt < 200 && now == before; ++attempt)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // the thread lowers itself as it starts
            now = backgroundThreads();
        }
        EXPECT_EQ (now, before + 1) << (raised ? "prepared at SCHED_FIFO" : "prepared at the ordinary priority");
    }
    sched_param ordinary {};
    pthread_setschedparam (pthread_self(), SCHED_OTHER, &ordinary);
}
#endif
