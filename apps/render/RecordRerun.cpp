/*
 * Turns a stored render record back into a render task, and afterwards judges the new output
 * against the recorded one by their SHA-256 hashes. The comparison works from the two records and
 * the output's name; no audio is read here.
 */
#include "render/RecordRerun.h"

#include "render/Refusal.h"

namespace sibilo::render
{
RenderTask taskFromRecord (const juce::File& recordFile, const RenderRecord& record, const juce::File& input,
                           const juce::File& output, bool checkInputHash)
{
    // The record's input path was absolute when it was written; one edited to be
    // relative is taken from the record's folder, not from wherever the program runs.
    RenderTask task;
    task.input = input == juce::File() ? recordFile.getParentDirectory().getChildFile (record.inputPath) : input;
    // Only the recorded input is checked here; a file the caller names is left for the render to
    // open.
    if (input == juce::File() && ! task.input.existsAsFile())
        throw Refusal ("the recorded input \"" + task.input.getFullPathName().toStdString()
                       + "\" is not there; give the input file");
    task.output = output;
    task.settings.initialState = record.state;
    task.settings.stateOrigin = "the state in \"" + recordFile.getFullPathName() + "\"";
    task.settings.blockSize = record.blockSize;
    task.settings.sampleFormat = record.sampleFormat;
    task.settings.tailSeconds = record.tailSeconds;
    task.settings.transport = record.transport;
    task.settings.allowDamaged = record.allowDamaged;
    // Left empty, the expected hash makes renderFile skip its check.
    if (checkInputHash)
        task.expectedInputSha256 = record.inputSha256;
    return task;
}

RecordComparison compareWithRecord (const RenderRecord& recorded, const RenderRecord& rendered,
                                    const juce::File& output)
{
    // The input hashes come first: with another input, a different output would say nothing about
    // reproducibility.
    if (rendered.inputSha256 != recorded.inputSha256)
        return { RecordMatch::notCompared,
                 "the input is not the recorded one, so the output is not compared with the recorded output" };
    // Equal hashes settle it before the carrier is looked at, whether or not that carrier is
    // reproducible.
    if (rendered.outputSha256 == recorded.outputSha256)
        return { RecordMatch::identical, "identical to the recorded output (SHA-256 " + recorded.outputSha256 + ")" };

    juce::String why;
    // The same samples in another file format give other bytes, so a changed extension is added to
    // the message as a possible cause. It does not alter the verdict.
    if (output.getFileExtension().toLowerCase()
        != juce::File::createFileWithoutCheckingPath (recorded.outputPath).getFileExtension().toLowerCase())
        why = "; the recorded output was written in another format";
    if (! recorded.reproducible)
        return { RecordMatch::differsAsExpected, "differs from the recorded output, as it must: the carrier \""
                                                     + recorded.carrierName + "\" draws new noise on every run" + why };
    return { RecordMatch::differs, "DIFFERS from the recorded output (SHA-256 " + rendered.outputSha256 + ", recorded "
                                       + recorded.outputSha256 + ") although the carrier \"" + recorded.carrierName
                                       + "\" is reproducible" + why };
}
} // namespace sibilo::render
