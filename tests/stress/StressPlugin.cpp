/*
 * Hosts one plug-in and watches each block it renders. process() reads the latency, runs the block
 * under a probe, reads the latency again, scans the output and gives the result both to the shared
 * StressSummary and to the caller, who can pass it to a ProblemLog. setParameter() tallies changes
 * in an atomic counter that process() empties. Preparing, processing and reading the latency use
 * the instance unchecked, so the plug-in must have loaded.
 */
#include "StressPlugin.h"

#include "StressSummary.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <sstream>

namespace sibilo::stress
{
const char* formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

// Where the plug-in's own latency is read. A VST3 host learns of a change later, on
// its message thread, so the plug-in's processor is asked directly; JUCE's LV2 host
// reads the latency port right after each run.
class StressPlugin::LatencySource
{
public:
    LatencySource (Format f, juce::AudioPluginInstance& p)
        : plugin (p)
    {
        if (f != Format::vst3)
            return;

        // The hosted VST3's component, as the framework's hosting offers it.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        p.getExtensions (visitor);
        auto* component = visitor.component;
        void* found = nullptr;
        // A successful queryInterface adds a reference, which the destructor gives back. With no
        // component or no such interface, processor stays null and read() falls back to the host's
        // figure.
        if (component != nullptr
            && component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, &found) == Steinberg::kResultOk)
            processor = static_cast<Steinberg::Vst::IAudioProcessor*> (found);
    }

    ~LatencySource()
    {
        if (processor != nullptr)
            processor->release();
    }

    int read() const
    {
        return processor != nullptr ? (int) processor->getLatencySamples() : plugin.getLatencySamples();
    }

private:
    juce::AudioPluginInstance& plugin;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};

StressPlugin::StressPlugin (Format f, double sampleRate, int blockSize)
    : format (f)
{
    instance = hosttest::loadPlugin (format, sampleRate, blockSize);
    error = hosttest::lastLoadError();
    if (instance != nullptr)
    {
        latency = std::make_unique<LatencySource> (format, *instance);
        StressSummary::get().noteFormat (formatName (format));
    }
    midi.ensureSize (1024);
}

StressPlugin::~StressPlugin()
{
    // The latency source goes first: it refers to the instance and may hold a reference into the
    // plug-in, which has to be released while that is still loaded.
    latency.reset();
    instance.reset();
}

void StressPlugin::prepare (double sampleRate, int maximumBlockSize)
{
    instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance->prepareToPlay (sampleRate, maximumBlockSize);
}

void StressPlugin::setParameter (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    // Atomic because the setting thread and the audio thread may differ.
    ++pendingChanges;
}

int StressPlugin::pluginLatency() const
{
    return latency->read();
}

BlockResult StressPlugin::process (juce::AudioBuffer<float>& buffer)
{
    BlockResult result;
    // Read outside the probe's scope, so that calls made by the reading itself are not charged to
    // the block.
    const int latencyBefore = latency->read();
    {
        ScopedProcessCall probe;
        instance->processBlock (buffer, midi);
        result.calls = probe.counts();
        result.hostCalls = probe.hostCounts();
    }
    midi.clear();
    result.latencyChanged = latency->read() != latencyBefore;

    // A change made while the block ran may reach the plug-in in this block or the next.
    const int changes = pendingChanges.exchange (0);
    // Each change is reported for two blocks. With 3 changes before the first block and none
    // after, the first block reports 3 + 0, the second 0 + 3 and the third 0.
    result.parameterChanges = changes + changesOfLastBlock;
    changesOfLastBlock = changes;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Exact zero has a class of its own, so silence counts as neither subnormal nor
            // non-finite.
            const auto kind = std::fpclassify (samples[i]);
            result.nonFinite += kind == FP_NAN || kind == FP_INFINITE ? 1 : 0;
            result.subnormal += kind == FP_SUBNORMAL ? 1 : 0;
        }
    }

    StressSummary::get().noteBlock (formatName (format), result);
    return result;
}

bool callsAreAllowed (const BlockResult& result)
{
    return result.calls.total() == 0;
}

void ProblemLog::check (const BlockResult& result, const std::string& where)
{
    // All problems of one block are joined into a single entry, so check() raises the count by at
    // most one per block.
    std::ostringstream problem;
    if (! callsAreAllowed (result))
        problem << " calls on the audio thread: " << result.calls.describe() << " (" << result.parameterChanges
                << " parameter changes);";
    if (result.nonFinite != 0)
        problem << " " << result.nonFinite << " samples not finite;";
    if (result.subnormal != 0)
        problem << " " << result.subnormal << " subnormal samples;";
    if (! problem.str().empty())
        add (where + ":" + problem.str());
}

void ProblemLog::add (const std::string& problem)
{
    constexpr int shown = 8;
    // Of 20 problems the first eight are kept as text, the ninth adds the dots and the rest only
    // raise the count, which ends at 20.
    if (++problems <= shown)
        firstProblems.append ("\n  ").append (problem);
    else if (problems == shown + 1)
        firstProblems.append ("\n  ...");
}
} // namespace sibilo::stress
