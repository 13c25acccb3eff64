#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sibilo::render
{
// A progress bar on stderr for renders that take more than about a second. It is
// drawn only on a terminal, where carriage returns redraw one line; in a log it
// would be noise.
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    void update (int64_t done, int64_t total);
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    bool enabled;
    bool drawn = false;
    Clock::time_point start = Clock::now();
    Clock::time_point lastDrawn;
};

// A batch's progress on stderr, from any number of worker threads. On a terminal a
// bar (files done, total, time left) with the problems above it; in a log one plain
// line per file. Problems and notes are printed even when quiet.
class BatchProgress
{
public:
    BatchProgress (int totalFiles, int workers, bool quiet);

    // How far a worker is through its current file, 0 to 1.
    void update (int worker, double fraction);

    // A file is done: rendered (problem = false), skipped or failed.
    void finished (int worker, const juce::String& line, bool problem);

    void note (const juce::String& line);

    // Clears the bar.
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    void print (const juce::String& line);
    void draw (bool force);

    std::mutex lock;
    bool terminal;
    bool quiet;
    int total;
    int done = 0;
    std::vector<double> partial;
    bool drawn = false;
    Clock::time_point start = Clock::now();
    Clock::time_point lastDrawn;
};

struct RenderSummary
{
    juce::String outputName;
    int64_t samples = 0;
    double sampleRate = 48000.0;
    double wallSeconds = 0.0;
    float peak = 0.0f; // absolute sample peak of the output
    int latency = 0;   // samples dropped at the start to align the output
};

// "rendered 3.00 s at 48000 Hz in 0.12 s (25.0x real time), output peak -3.2 dBFS,
// latency 0 samples compensated: out.wav"
juce::String describe (const RenderSummary& summary);

// "3.00 s at 48000 Hz, output peak -3.2 dBFS, latency 0 samples compensated"
juce::String describeBriefly (const RenderSummary& summary);
} // namespace sibilo::render
