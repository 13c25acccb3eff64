/*
 * Renders a record's input again into a file, compares that file with the recorded output and
 * reads it back as samples. The steps depend on their order: a scratch folder lives until
 * renderFromRecord returns, so comparing and reading both happen before that.
 */
#include "RecordRender.h"

#include "render/AudioFiles.h"
#include "render/Refusal.h"

namespace sibilo::python
{
namespace
{
// A folder of its own for a render nobody keeps, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vestral-sibilo-record-", "", false))
    {
        // Throwing here means the destructor never runs, so no deletion is tried for a folder that
        // could not be created.
        if (! folder.createDirectory())
            throw std::runtime_error ("cannot create a temporary folder \"" + folder.getFullPathName().toStdString()
                                      + "\"");
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

juce::AudioBuffer<float> readWholeFile (const juce::File& file, double& sampleRate)
{
    const auto reader = render::openInput (file);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    audio.clear();
    render::readInput (*reader, audio, audio.getNumSamples(), 0);
    sampleRate = reader->sampleRate;
    return audio;
}
} // namespace

RecordRenderResult renderFromRecord (const juce::File& recordFile, const juce::File& input, const juce::File& output,
                                     bool checkInputHash, const juce::StringArray& commandLine)
{
    const auto recorded = render::readRecord (recordFile);

    std::unique_ptr<ScratchFolder> scratch;
    auto target = output;
    if (target == juce::File())
    {
        scratch = std::make_unique<ScratchFolder>();
        // Only the file name is kept, so a recorded out/voice.wav lands directly in the scratch
        // folder as voice.wav.
        target = scratch->folder.getChildFile (
            juce::File::createFileWithoutCheckingPath (recorded.outputPath).getFileName());
    }

    auto task = render::taskFromRecord (recordFile, recorded, input, target, checkInputHash);
    // Without an output the folder is about to vanish, so no record file is asked for; the record
    // still comes back in the result.
    task.writeRecord = output != juce::File();

    render::RenderContext context;
    context.commandLine = commandLine;
    const auto rendered = render::renderFile (task, context);

    RecordRenderResult result;
    result.record = rendered.record;
    result.comparison = render::compareWithRecord (recorded, rendered.record, target);
    result.audio = readWholeFile (target, result.sampleRate);
    return result;
}
} // namespace sibilo::python
