// sibilo-bench: how many seconds of stereo audio the plug-in processes per CPU second.

#include "DeadlineBench.h"
#include "SpeechLikeSignal.h"

#include "engine/pipeline/BlockPipeline.h"
#include "engine/simd/KernelSet.h"
#include "processor/SibiloProcessor.h"
#include "render/OfflineRenderer.h"
#include "render/ParameterText.h"
#include "render/Refusal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if defined(__GLIBC__)
    #include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
using namespace sibilo;

// Measures how fast the processor runs and how much memory it takes. main reads the options, picks
// a kernel set and makes one input signal, then takes one of three paths: write that signal to a
// file, hand it to the deadline table, or print memory growth followed by a row for each scenario
// the filter lets through. measure gives a scenario its own processor and divides the audio's
// duration by the CPU time the thread spent on it. The memory figures have to come before the
// scenarios, because the instances could take up memory that those had freed.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Scenario
{
    const char* name;
    std::vector<const char*> settings;  // as for sibilo-render --set
    bool silenceAfterLoudInput = false; // one loud second, then silence: denormals would show here
};

// A scenario lists only what it sets on a fresh processor. The name is what --filter matches, and
// main prints it in a column 36 wide, so a longer name would push its factor out of line.
const std::vector<Scenario> scenarios {
    { "defaults (22 bands, pink)", {} },
    { "64 bands", { "bands=64" } },
    { "128 bands", { "bands=128" } },
    { "64 bands, sawtooth", { "bands=64", "carrier=Sawtooth" } },
    { "128 bands, sawtooth", { "bands=128", "carrier=Sawtooth" } },
    { "Pink noise (22 bands)", { "carrier=Pink noise" } },
    { "Fixed-seed pink (22 bands)", { "carrier=Fixed-seed pink" } },
    { "Sine (22 bands)", { "carrier=Sine" } },
    { "Triangle (22 bands)", { "carrier=Triangle" } },
    { "Square (22 bands)", { "carrier=Square" } },
    { "Sawtooth (22 bands)", { "carrier=Sawtooth" } },
    { "Half sine (22 bands)", { "carrier=Half sine (DC-free)" } },
    { "Fixed-seed pink (128 bands)", { "bands=128", "carrier=Fixed-seed pink" } },
    { "Sine (128 bands)", { "bands=128", "carrier=Sine" } },
    { "Triangle (128 bands)", { "bands=128", "carrier=Triangle" } },
    { "Square (128 bands)", { "bands=128", "carrier=Square" } },
    { "Half sine (128 bands)", { "bands=128", "carrier=Half sine (DC-free)" } },
    { "internal 8000 Hz (128 bands)", { "sampleRate=8000", "bands=128" } },
    { "internal 22050 Hz (128 bands)", { "sampleRate=22050", "bands=128" } },
    { "spectral 512 Fine (22 bands)", { "mode=Spectral (FFT)", "fftFrame=512 Fine" } },
    { "spectral 4096 (22 bands)", { "mode=Spectral (FFT)", "fftFrame=4096" } },
    { "spectral 4096 (128 bands)", { "mode=Spectral (FFT)", "fftFrame=4096", "bands=128" } },
    { "silence after loud input (defaults)", {}, true },
};

// The first second of the signal at full scale, then silence to the end: the filters'
// states decay towards the denormal range, which must cost no more than the signal does.
juce::AudioBuffer<float> loudThenSilent (const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();
    // An input shorter than a second is loud to its end, since the copy may not run past it. The
    // gain brings the loudest sample of that stretch to 1: with a peak of 0.5 it is 2. The floor
    // of 1e-6 avoids a division by zero on a silent input.
    const int loud = std::min (input.getNumSamples(), (int) sampleRate);
    const float gain = 1.0f / std::max (1.0e-6f, input.getMagnitude (0, loud));
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, input.getReadPointer (ch), loud, gain);
    return result;
}

// This clock advances only while the calling thread runs, so waiting and other programs do not
// count, and neither does work done on other threads. A reading means something only as the
// difference from an earlier one on the same thread.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Seconds of audio per CPU second of this thread, the processor's setup excluded.
double measure (const Scenario& scenario, const juce::AudioBuffer<float>& signal, const KernelSet& kernels)
{
    const auto input = scenario.silenceAfterLoudInput ? loudThenSilent (signal) : signal;
    // A new processor for each call, so no setting or filter state passes from one scenario to the
    // next. The kernels and settings go in before the renderer is constructed around it.
    SibiloProcessor processor;
    processor.getPipeline().setKernels (&kernels);
    for (const auto* setting : scenario.settings)
        render::applySetting (processor.parameters, setting);

    render::OfflineRenderer renderer (processor, sampleRate, input.getNumChannels(), blockSize);
    float peak = 0.0f;

    // The span covers the whole run, including the copy into each block and the peak search in the
    // two callbacks, so the factor is slightly lower than that of the processing alone.
    const double start = threadCpuSeconds();
    renderer.run (
        input.getNumSamples(), 0,
        [&] (juce::AudioBuffer<float>& block, int n, int64_t position) {
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, input, ch, (int) position, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int offset, int n) {
            peak = std::max (peak, block.getMagnitude (offset, n));
        });
    const double cpuSeconds = threadCpuSeconds() - start;

    // A run with silent output may not have done the work it is meant to time. The warning goes to
    // stderr and the factor is still returned, so the table keeps its row.
    if (! std::isfinite (peak) || peak == 0.0f)
        std::cerr << scenario.name << ": the output is " << (peak == 0.0f ? "silent" : "not finite") << "\n";

    // Ten seconds of audio in 0.05 CPU seconds give 200; higher is faster.
    return (double) input.getNumSamples() / sampleRate / cpuSeconds;
}

// Resident memory of this process in kilobytes (Linux; 0 elsewhere).
long residentKilobytes()
{
    std::FILE* status = std::fopen ("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets (line, sizeof (line), status) != nullptr)
        if (std::sscanf (line, "VmRSS: %ld", &kb) == 1)
            break;
    std::fclose (status);
    return kb;
}

// Heap bytes in use (glibc; 0 elsewhere): unlike the resident size, not hidden by memory
// that earlier work freed and an instance takes again.
double heapMegabytesInUse()
{
#if defined(__GLIBC__)
    // glibc serves large requests by mmap and counts them in hblkhd, not in uordblks, so long
    // buffers would be missed without the sum.
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

// What one prepared instance adds to the process: constructed, prepared at 48 kHz and
// run for a second in each mode, so that every buffer it uses has been touched. Measured
// before any other work, so that the resident growth is the instance's own.
void printInstanceMemory (const juce::AudioBuffer<float>& input, const KernelSet& kernels)
{
    const long before = residentKilobytes();
    double heapBefore = heapMegabytesInUse();
    std::vector<std::unique_ptr<SibiloProcessor>> instances;
    long previous = before;
    // The first instance also pays for whatever the process sets up once and keeps; the second
    // shows what a further one adds. Both stay in the vector until the end, so the second cannot
    // reuse the first one's memory.
    for (int n = 1; n <= 2; ++n)
    {
        auto p = std::make_unique<SibiloProcessor>();
        p->getPipeline().setKernels (&kernels);
        render::applySetting (p->parameters, "bands=128");
        render::applySetting (p->parameters, "fftFrame=4096");
        p->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (const char* mode : { "mode=0", "mode=1" })
        {
            render::applySetting (p->parameters, mode);
            // Only whole blocks are run: 93 per mode, or 47616 of the 48000 samples.
            for (int position = 0; position + blockSize <= (int) sampleRate; position += blockSize)
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input, ch, position % (input.getNumSamples() - blockSize), blockSize);
                p->processBlock (block, midi);
            }
        }
        instances.push_back (std::move (p));
        const long now = residentKilobytes();
        const double heapNow = heapMegabytesInUse();
        std::printf ("memory of instance %d (prepared at 48 kHz, 128 bands, both modes): resident %.1f MB, "
                     "heap %.1f MB\n",
                     n, (double) (now - previous) / 1024.0, heapNow - heapBefore);
        previous = now;
        heapBefore = heapNow;
    }
}

// The result is main's exit status, so a caller can return it directly: 0 when help was asked for,
// 2 after a problem.
int usage (const char* problem)
{
    if (problem != nullptr)
        std::cerr << "sibilo-bench: " << problem << "\n";
    std::cerr << "Usage: sibilo-bench [--seconds N] [--filter TEXT] [--kernels NAME] [--deadline]\n"
                 "                    [--write-signal FILE]\n"
                 "Processes N seconds (default 10) of a speech-like stereo signal at 48 kHz in\n"
                 "blocks of 512 on one thread and prints, for each scenario whose name contains\n"
                 "TEXT, the real-time factor: seconds of audio per CPU second.\n"
                 "--deadline instead plays the processor as a real-time host does while heavy\n"
                 "parameters move, and prints block times as a share of the block's deadline.\n"
                 "--write-signal writes the N-second input as a 24-bit WAV file and exits.\n"
                 "--kernels runs the vector kernels of another instruction set than the widest\n"
                 "this processor has (baseline, AVX2, AVX-512), for comparisons; so does the\n"
                 "environment variable SIBILO_KERNELS.\n";
    return problem != nullptr ? 2 : 0;
}
} // namespace

int main (int argc, char* argv[])
{
    double seconds = 10.0;
    juce::String filter;
    bool deadline = false;
    juce::String signalFile;
    const char* kernelName = std::getenv ("SIBILO_KERNELS");

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument == "--help" || argument == "-h")
            return usage (nullptr);
        if (argument == "--deadline")
        {
            deadline = true;
            continue;
        }
        // Options handled above this line stand alone; those below read the next argument. A new
        // option without a value has to go above, or it would be refused as the last argument.
        if (i + 1 >= argc)
            return usage ("options take a value");
        if (argument == "--seconds")
        {
            const auto value = render::parseNumber (argv[++i]);
            if (! value || *value <= 0.0 || *value > 3600.0)
                return usage ("--seconds takes a duration from 0 to 3600");
            seconds = *value;
        }
        else if (argument == "--filter")
            filter = argv[++i];
        else if (argument == "--write-signal")
            signalFile = argv[++i];
        else if (argument == "--kernels")
            kernelName = argv[++i];
        else
            return usage ("unknown option");
    }

    const KernelSet* kernels = &widestKernelSet();
    // An empty name counts as none and leaves the widest set in place. A name that is not
    // available ends the program instead of falling back, so figures are not credited to the wrong
    // kernels.
    if (kernelName != nullptr && *kernelName != 0)
    {
        kernels = kernelSetNamed (kernelName);
        if (kernels == nullptr)
            return usage ("this processor runs no kernels of that name");
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto input = bench::makeSpeechLikeSignal (sampleRate, seconds);

    if (signalFile.isNotEmpty())
    {
        // The benchmark's input as a file, for running other programs on the same sound.
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (signalFile);
        // A FileOutputStream opens an existing file at its end, so without the deletion the new
        // WAV data would follow the old.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()))
            return usage ("cannot write the signal file");
        return 0;
    }

    try
    {
        std::printf ("kernels: %s\n", kernels->name);
        // The deadline table replaces the memory figures and the scenarios, and the filter has no
        // effect on it.
        if (deadline)
        {
            bench::printDeadlineTable (input, sampleRate, seconds, *kernels);
            return 0;
        }
        // Here the filter has to be part of the word memory: mem selects this step, bands does
        // not.
        if (filter.isEmpty() || juce::String ("memory").containsIgnoreCase (filter))
            printInstanceMemory (input, *kernels);
        // Case is ignored: SAW selects the three sawtooth rows.
        for (const auto& scenario : scenarios)
            if (filter.isEmpty() || juce::String (scenario.name).containsIgnoreCase (filter))
                std::printf ("%-36s RTF %7.1f\n", scenario.name, measure (scenario, input, *kernels));
    }
    catch (const std::exception& failure)
    {
        // Failures while measuring end with 1, which a script can tell from the 2 of a wrong
        // command line.
        std::cerr << "sibilo-bench: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
