#pragma once

#include "AudioThreadProbe.h"
#include "host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>

namespace sibilo::stress
{
using hosttest::Format;

const char* formatName (Format format);

// What one process call gave back.
struct BlockResult
{
    ProbeCounts calls;     // made by the plug-in binary (and system libraries for it)
    ProbeCounts hostCalls; // made by the framework's hosting side in this program
    bool latencyChanged = false;
    int parameterChanges = 0; // host parameter changes that may have reached the plug-in in it
    int nonFinite = 0;        // NaN or infinite output samples
    int subnormal = 0;        // output samples too small to be normal numbers
};

// A built plug-in binary loaded through the framework's plug-in hosting, with every
// process call watched: what it called on the audio thread, whether the latency it
// reports changed, and whether its output is made of normal numbers only. Every call
// is added to the summary.
class StressPlugin
{
public:
    StressPlugin (Format format, double sampleRate, int blockSize);
    ~StressPlugin();

    bool isLoaded() const { return instance != nullptr; }
    juce::String loadError() const { return error; }
    Format getFormat() const { return format; }
    juce::AudioPluginInstance& plugin() { return *instance; }

    void prepare (double sampleRate, int maximumBlockSize);

    // Sets a parameter as a host does, from any thread; the plug-in gets the change
    // with the next block.
    void setParameter (juce::AudioProcessorParameter& parameter, float normalised);

    // One process call as a host makes it, on the calling (audio) thread.
    BlockResult process (juce::AudioBuffer<float>& buffer);

    // The latency the plug-in itself reports now, as its wrapper would tell the host.
    int pluginLatency() const;

private:
    class LatencySource;

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<LatencySource> latency;
    juce::MidiBuffer midi;
    juce::String error;
    std::atomic<int> pendingChanges { 0 };
    int changesOfLastBlock = 0;
};

// Whether a block made no call at all: none may, whether it received host parameter
// changes or changed the latency (the framework tells the listeners and the host of
// those later, on the message thread).
bool callsAreAllowed (const BlockResult& result);

// Collects what went wrong in many process calls, so that a case reports the count
// and the first few instead of failing once per block.
class ProblemLog
{
public:
    void check (const BlockResult& result, const std::string& where);
    void add (const std::string& problem);
    int count() const { return problems; }
    std::string text() const { return firstProblems; }

private:
    int problems = 0;
    std::string firstProblems;
};
} // namespace sibilo::stress
