// sibilo-render: runs the plug-in's processor over audio files.

#include "render/Batch.h"
#include "render/CommandLine.h"
#include "render/ConsoleReport.h"
#include "render/ParameterText.h"
#include "render/RecordRerun.h"
#include "render/Refusal.h"
#include "render/RenderJob.h"
#include "render/SavedStateFiles.h"
#include "render/Sweep.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

namespace
{
using namespace sibilo;
using namespace sibilo::render;

// Exit codes beside 0 for success. 130 is the shell convention of 128 plus SIGINT's number 2.
constexpr int exitRefused = 2;
constexpr int exitFailed = 1;
constexpr int exitDiffersFromRecord = 3;
constexpr int exitInterrupted = 130;

// Written by the signal handler, read by every render between blocks.
std::atomic<bool> interrupted { false };
// A signal handler may touch only lock-free atomics: a lock could already be held by the very
// thread the signal interrupted.
static_assert (std::atomic<bool>::is_always_lock_free);

// Ignores which signal came, so SIGINT and SIGTERM stop a render in the same way.
extern "C" void onInterrupt (int)
{
    interrupted = true;
}

// A relative path is resolved against the working directory; an absolute one is taken as it is.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// An empty path would resolve to the working directory itself, so a default File marks "not asked
// for" instead.
juce::File optionalFile (const juce::String& path)
{
    return path.isEmpty() ? juce::File() : fileFromArgument (path);
}

void saveState (SibiloProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    writeSavedState (state, file);
}

// The state file is read here, once, so an unreadable one stops the program before any render
// starts. Without a state file, initialState and stateOrigin keep their defaults.
RenderSettings settingsFrom (const RenderOptions& options)
{
    RenderSettings settings;
    if (options.stateFile.isNotEmpty())
    {
        const auto file = fileFromArgument (options.stateFile);
        settings.initialState = readSavedState (file);
        settings.stateOrigin = quoted (file);
    }
    settings.assignments = options.settings;
    settings.blockSize = options.blockSize;
    settings.sampleFormat = options.sampleFormat;
    settings.tailSeconds = options.tailSeconds;
    settings.transport = options.transport;
    settings.allowDamaged = options.allowDamaged;
    return settings;
}

// Notes go to stderr, which leaves stdout to the parameter list, the usage text and the version.
void printNote (const juce::String& line)
{
    std::cerr << "note: " << line << "\n";
}

// Leaves the progress callback unset; renderOne installs its own for a single render.
RenderContext contextFor (const juce::StringArray& commandLine)
{
    RenderContext context;
    context.commandLine = commandLine;
    context.note = printNote;
    return context;
}

// One render on this thread, with a progress bar on a terminal and a summary line.
int renderOne (RenderTask task, RenderContext context, bool quiet, RenderResult& result)
{
    ProgressBar progress (! quiet);
    // Returning false asks the render to stop. The lambda refers to the local progress bar, which
    // is sound because context is this function's own copy and the callback is not used after
    // renderFile returns.
    context.progress = [&] (int64_t done, int64_t total) {
        progress.update (done, total);
        return ! interrupted;
    };
    result = renderFile (task, context);
    // The bar is finished before any message is printed, so that the two do not share a line.
    progress.finish();

    if (! result.completed)
    {
        std::cerr << "sibilo-render: interrupted; " << task.output.getFullPathName() << " was not written\n";
        return exitInterrupted;
    }
    if (! quiet)
        std::cerr << describe (result.summary) << "\n";
    return 0;
}

// Repeats an earlier render from its record and reports whether the result agrees. The settings
// come from the record; the options supply only the files, the hash check, whether a record is
// written and how much is printed.
int renderFromRecord (const RenderOptions& options, const juce::StringArray& commandLine)
{
    const auto recordFile = fileFromArgument (options.fromRecord);
    const auto record = readRecord (recordFile);

    auto task = taskFromRecord (recordFile, record,
                                options.inputs.isEmpty() ? juce::File() : fileFromArgument (options.inputs[0]),
                                fileFromArgument (options.output), ! options.ignoreInputHash);
    task.writeRecord = ! options.noRecord;

    // Another version is worth a note but no refusal, since the comparison below decides whether
    // the output really differs.
    if (record.version != SIBILO_VERSION_STRING && ! options.quiet)
        printNote ("the record was made by version " + record.version + ", this is " + SIBILO_VERSION_STRING
                   + "; the output may differ");

    RenderResult result;
    if (const auto status = renderOne (task, contextFor (commandLine), options.quiet, result); status != 0)
        return status;

    // The message is printed even when quiet, as it is the result of this mode. Only a match of
    // "differs" changes the exit code; other outcomes return 0.
    const auto comparison = compareWithRecord (record, result.record, task.output);
    std::cerr << comparison.message << "\n";
    return comparison.match == RecordMatch::differs ? exitDiffersFromRecord : 0;
}

// Picks one of the program's jobs, in this order: a rerun from a record, the parameter list,
// saving a state without rendering, a single render, and last a batch or sweep. Each earlier job
// returns before the next is considered.
int run (const RenderOptions& options, const juce::StringArray& commandLine)
{
    if (options.fromRecord.isNotEmpty())
        return renderFromRecord (options, commandLine);

    // Every setting is tried on a scratch processor first, so that a bad one is
    // refused before anything is rendered, and a note about it is printed once.
    const auto settings = settingsFrom (options);
    const auto scratch = makeProcessor();
    applyRenderSettings (*scratch, settings, options.quiet ? std::function<void (const juce::String&)>() : printNote);

    if (options.list)
    {
        std::cout << listParameters (*scratch);
        return 0;
    }

    // With no inputs and no list, saving the state is the only job left, so its file name is used
    // without optionalFile.
    if (options.inputs.isEmpty())
    {
        const auto file = fileFromArgument (options.saveStateFile);
        // Checked first, so that a target that cannot be created is reported before the state is
        // gathered.
        checkCanCreate (file);
        saveState (*scratch, file);
        if (! options.quiet)
            std::cerr << "wrote the state to " << file.getFullPathName() << "\n";
        return 0;
    }

    // Planning changes the scratch processor's parameters, so listing and saving its state have to
    // come before this call. Without sweeps the plan is one empty point, which lets planBatch
    // treat both cases alike.
    auto sweeps = planSweeps (scratch->parameters, options.sweeps, options.settings);
    auto context = contextFor (commandLine);

    // One input without sweeps gets the progress bar, and this is the only path that passes on a
    // spectrogram or saved-state file.
    if (! options.isBatch() && options.sweeps.isEmpty())
    {
        RenderTask task;
        task.input = fileFromArgument (options.inputs[0]);
        task.output = fileFromArgument (options.output);
        task.settings = settings;
        task.writeRecord = ! options.noRecord;
        task.spectrogram = optionalFile (options.spectrogramFile);
        task.saveState = optionalFile (options.saveStateFile);
        RenderResult result;
        return renderOne (task, context, options.quiet, result);
    }

    std::vector<BatchItem> items;
    if (options.isBatch())
    {
        juce::Array<juce::File> inputs;
        for (const auto& input : options.inputs)
            inputs.add (fileFromArgument (input));
        const auto folder = fileFromArgument (options.outputFolder);
        items = planBatch (inputs, folder, options.format, sweeps);

        std::error_code error;
        // Runs after planBatch, so a plan that throws leaves no new folder behind. The error code
        // is tested rather than the return value, which is false also for a folder that already
        // exists.
        std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
        if (error)
            throw Refusal ("cannot create the output folder " + quoted (folder) + ": " + error.message());
    }
    else
    {
        items = planSweepOfOne (fileFromArgument (options.inputs[0]), fileFromArgument (options.output), sweeps);
    }

    BatchOptions batch;
    if (options.shardCount > 0)
    {
        // The prefix counts the items before shardOf cuts them down, so it shows the total: "shard
        // 2/4 of 10 files: ".
        batch.summaryPrefix << "shard " << options.shardIndex << "/" << options.shardCount << " of "
                            << (int) items.size() << " files: ";
        items = shardOf (items, options.shardIndex, options.shardCount);
    }
    batch.settings = settings;
    batch.writeRecord = ! options.noRecord;
    batch.overwrite = options.overwrite;
    // hardware_concurrency may return 0 when the count is unknown; at least one job is used then.
    batch.jobs = options.jobs > 0 ? options.jobs : (int) std::max (1u, std::thread::hardware_concurrency());
    batch.quiet = options.quiet;
    batch.context = context;
    return runBatch (items, batch, interrupted);
}
} // namespace

int main (int argc, char* argv[])
{
    // Installed before anything else; the handler only raises a flag, so a render ends at its next
    // progress call instead of being cut off in the middle of a write.
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    juce::StringArray arguments, commandLine;
    // A fixed name stands in for argv[0], so the recorded command does not depend on where the
    // program was started from.
    commandLine.add ("sibilo-render");
    for (int i = 1; i < argc; ++i)
    {
        arguments.add (juce::String::fromUTF8 (argv[i]));
        commandLine.add (arguments[i - 1]);
    }

    try
    {
        const auto options = parseCommandLine (arguments);
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }
        if (options.version)
        {
            std::cout << "sibilo-render " << SIBILO_VERSION_STRING << "\n";
            return 0;
        }

        // Created only after help and version have returned, as neither needs JUCE running. It has
        // to outlive every processor made inside run.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        return run (options, commandLine);
    }
    catch (const Refusal& refusal)
    {
        // Caught ahead of std::exception, so that a refused request ends with 2 and a failure
        // during the work with 1.
        std::cerr << "sibilo-render: " << refusal.what() << "\n";
        return exitRefused;
    }
    catch (const std::exception& failure)
    {
        std::cerr << "sibilo-render: failed: " << failure.what() << "\n";
        return exitFailed;
    }
}
