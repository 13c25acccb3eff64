#include "render/Batch.h"

#include "render/ConsoleReport.h"
#include "render/Refusal.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

namespace sibilo::render
{
namespace
{
namespace fs = std::filesystem;

fs::path pathOf (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

bool isInside (const fs::path& inner, const fs::path& outer)
{
    std::error_code errorA, errorB;
    const auto a = fs::weakly_canonical (inner, errorA);
    const auto b = fs::weakly_canonical (outer, errorB);
    if (errorA || errorB || b.empty())
        return false;
    const auto mismatch = std::mismatch (b.begin(), b.end(), a.begin(), a.end());
    return mismatch.first == b.end();
}

bool isHidden (const fs::path& path)
{
    return path.filename().string().rfind ('.', 0) == 0;
}

// The audio files below a folder, as paths relative to it, in a fixed order.
std::vector<fs::path> audioFilesBelow (const juce::File& folder)
{
    std::vector<fs::path> found;
    const auto root = pathOf (folder);
    std::error_code error;
    fs::recursive_directory_iterator it (root, fs::directory_options::skip_permission_denied, error);
    if (error)
        refuse ("cannot list the folder " + quoted (folder) + ": " + error.message());

    // Links to folders are not followed, so that no link can make the walk endless.
    for (const fs::recursive_directory_iterator end; it != end; it.increment (error))
    {
        if (error)
            refuse ("cannot list the folder " + quoted (folder) + ": " + error.message());
        const auto& path = it->path();
        if (isHidden (path))
        {
            if (it->is_directory (error))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file (error) && isAudioFileName (juce::File (path.string())))
            found.push_back (path.lexically_relative (root));
    }
    std::sort (found.begin(), found.end());
    return found;
}

juce::String extensionFor (const juce::String& format, const juce::File& input)
{
    if (format.isEmpty())
        return input.getFileExtension();
    return "." + format;
}

void addRenders (std::vector<BatchItem>& items, const juce::File& input, const juce::File& baseOutput,
                 const std::vector<SweepPoint>& sweeps)
{
    for (const auto& point : sweeps)
        items.push_back ({ input, withNameSuffix (baseOutput, point.nameSuffix), point.assignments });
}

void refuseClashes (const std::vector<BatchItem>& items)
{
    std::map<juce::String, const BatchItem*> outputs;
    for (const auto& item : items)
    {
        const auto [entry, added] = outputs.emplace (item.output.getFullPathName(), &item);
        if (! added)
            refuse ("two renders would write " + quoted (item.output) + ": from " + quoted (entry->second->input)
                    + " and " + quoted (item.input) + "; give inputs with different names");
    }
}
} // namespace

std::vector<BatchItem> planBatch (const juce::Array<juce::File>& inputs, const juce::File& outputFolder,
                                  const juce::String& format, const std::vector<SweepPoint>& sweeps)
{
    if (outputFolder.existsAsFile())
        refuse ("the output folder " + quoted (outputFolder) + " is a file");

    std::vector<BatchItem> items;
    for (const auto& input : inputs)
    {
        if (! input.isDirectory())
        {
            const auto name = input.getFileNameWithoutExtension() + extensionFor (format, input);
            addRenders (items, input, outputFolder.getChildFile (name), sweeps);
            continue;
        }

        if (isInside (pathOf (outputFolder), pathOf (input)))
            refuse ("the output folder " + quoted (outputFolder) + " is inside the input folder " + quoted (input)
                    + "; a later run would take the outputs for inputs");
        const auto found = audioFilesBelow (input);
        if (found.empty())
            refuse ("the folder " + quoted (input) + " holds no WAV, AIFF or FLAC files");
        for (const auto& relative : found)
        {
            const auto file = input.getChildFile (relative.string());
            const auto name = relative.parent_path()
                              / (file.getFileNameWithoutExtension() + extensionFor (format, file)).toStdString();
            addRenders (items, file, outputFolder.getChildFile (name.string()), sweeps);
        }
    }
    refuseClashes (items);
    return items;
}

std::vector<BatchItem> planSweepOfOne (const juce::File& input, const juce::File& output,
                                       const std::vector<SweepPoint>& sweeps)
{
    std::vector<BatchItem> items;
    addRenders (items, input, output, sweeps);
    refuseClashes (items);
    return items;
}

std::vector<BatchItem> shardOf (const std::vector<BatchItem>& items, int shardIndex, int shardCount)
{
    std::vector<BatchItem> part;
    for (size_t i = (size_t) shardIndex - 1; i < items.size(); i += (size_t) shardCount)
        part.push_back (items[i]);
    return part;
}

int runBatch (const std::vector<BatchItem>& items, const BatchOptions& options, const std::atomic<bool>& interrupted)
{
    const int workers = std::clamp (options.jobs, 1, std::max (1, (int) items.size()));
    BatchProgress progress ((int) items.size(), workers, options.quiet);

    std::atomic<size_t> next { 0 };
    std::atomic<int> rendered { 0 }, skipped { 0 }, failed { 0 };
    std::atomic<bool> stopped { false };
    const auto started = std::chrono::steady_clock::now();

    const auto work = [&] (int worker) {
        for (size_t i = next++; i < items.size() && ! interrupted; i = next++)
        {
            const auto& item = items[i];
            RenderTask task;
            task.input = item.input;
            task.output = item.output;
            task.settings = options.settings;
            task.settings.assignments.addArray (item.assignments);
            task.writeRecord = options.writeRecord;
            task.replaceExisting = options.overwrite;

            RenderContext context = options.context;
            context.note = [&] (const juce::String& line) { progress.note (line); };
            context.progress = [&] (int64_t done, int64_t total) {
                progress.update (worker, total > 0 ? (double) done / (double) total : 1.0);
                return ! interrupted;
            };

            const auto name = item.input.getFullPathName();
            try
            {
                // The output's folder below the output folder mirrors the input's.
                std::error_code error;
                fs::create_directories (pathOf (item.output.getParentDirectory()), error);
                if (error)
                    throw Refusal ("cannot create the folder " + quoted (item.output.getParentDirectory()) + ": "
                                   + error.message());
                const auto result = renderFile (task, context);
                if (! result.completed)
                {
                    stopped = true;
                    break;
                }
                ++rendered;
                progress.finished (worker,
                                   "rendered " + name + " -> " + item.output.getFullPathName() + ": "
                                       + describeBriefly (result.summary),
                                   false);
            }
            catch (const Refusal& refusal)
            {
                ++skipped;
                progress.finished (worker, "skipped " + name + ": " + refusal.what(), true);
            }
            catch (const std::exception& failure)
            {
                ++failed;
                progress.finished (worker, "failed " + name + ": " + failure.what(), true);
            }
        }
    };

    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w)
        threads.emplace_back (work, w);
    work (0);
    for (auto& t : threads)
        t.join();
    progress.finish();

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const bool wasInterrupted = stopped || interrupted;
    const auto notDone = (int) items.size() - rendered - skipped - failed;
    juce::String summary = options.summaryPrefix;
    summary << "rendered " << rendered.load() << " of " << (int) items.size() << " files in "
            << juce::String (seconds, 1) << " s";
    if (skipped > 0)
        summary << ", " << skipped.load() << " skipped";
    if (failed > 0)
        summary << ", " << failed.load() << " failed";
    if (wasInterrupted)
        summary << ", interrupted: " << notDone << " not rendered, none of them written";
    if (! options.quiet || skipped > 0 || failed > 0 || wasInterrupted)
        std::cerr << summary << "\n";

    if (wasInterrupted)
        return 130;
    if (failed > 0)
        return 1;
    return skipped > 0 ? 2 : 0;
}
} // namespace sibilo::render
