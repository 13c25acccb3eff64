/*
 * Renders one input file to one output file and writes down how it was done. renderFile checks the
 * input and all targets first, then builds a processor, applies the saved state and the
 * assignments, and streams the audio through an OfflineRenderer into a writer, with spectrogram
 * builders listening on both sides if wanted. Only after a complete run are the record filled in,
 * the output and record put in place, and the picture and state files written. Refusal reports a
 * request that cannot be met; a progress callback that stops the run gives an early, unfinished
 * result.
 */
#include "render/RenderJob.h"

#include "engine/carriers/CarrierType.h"
#include "processor/ParameterLayout.h"
#include "processor/StatePersistence.h"
#include "render/FileHash.h"
#include "render/InputCheck.h"
#include "render/ParameterText.h"
#include "render/Refusal.h"
#include "render/SavedStateFiles.h"
#include "render/SpectrogramImage.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

namespace sibilo::render
{
namespace
{
// One lock for the whole process, held while a processor is constructed or destroyed. Rendering
// itself does not take it, so renders on several threads still overlap.
std::mutex& processorLifeLock()
{
    static std::mutex lock;
    return lock;
}

juce::String utcNow()
{
    const auto now = std::time (nullptr);
    std::tm parts {};
    // gmtime_r fills the caller's own struct, whereas gmtime may share one buffer between threads.
    gmtime_r (&now, &parts);
    char text[32] {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

juce::String currentValueText (SibiloProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

std::vector<RecordedParameter> recordParameters (const SibiloProcessor& processor)
{
    std::vector<RecordedParameter> recorded;
    // The number goes through shownPlainValue so that the record holds the value the parameter
    // list displays, not the raw float behind it.
    for (auto* parameter : processor.getParameters())
        if (auto* p = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            recorded.push_back ({ p->getParameterID(), shownPlainValue (*p, p->convertFrom0to1 (p->getValue())),
                                  p->getCurrentValueAsText() });
    return recorded;
}

// Refuses, before anything is rendered, every file the render would write that is
// the input, already exists when it may not be replaced, or cannot be created.
void checkTargets (const RenderTask& task, const juce::File& record)
{
    const auto& output = task.output;
    if (refersToSameFile (task.input, output))
        throw Refusal ("the output " + quoted (output) + " is the input file; choose another name");
    checkOutputTarget (output, task.settings.sampleFormat);

    const auto checkSide = [&] (const juce::File& file, const char* what) {
        // An empty File means that this side file was not asked for.
        if (file == juce::File())
            return;
        if (refersToSameFile (task.input, file) || file == output)
            throw Refusal (std::string (what) + " " + quoted (file) + " would overwrite the input or the output");
        checkCanCreate (file);
    };
    if (task.writeRecord)
        checkSide (record, "the record");
    checkSide (task.spectrogram, "--spectrogram");
    checkSide (task.saveState, "--save-state");

    if (! task.replaceExisting)
        for (const auto& file : { output, record })
            if (file.exists())
                throw Refusal (quoted (file) + " exists; --overwrite replaces it");
}

SpectrogramPanel panel (const juce::String& title, SpectrogramBuilder& builder)
{
    return { title, builder.finish() };
}
} // namespace

// The deleter takes the same lock as the construction, so the returned pointer must not be
// released by a thread already holding it: the mutex is not recursive and the thread would block
// itself.
std::unique_ptr<SibiloProcessor, void (*) (SibiloProcessor*)> makeProcessor()
{
    const std::lock_guard<std::mutex> lock (processorLifeLock());
    return { new SibiloProcessor(), [] (SibiloProcessor* p) {
                const std::lock_guard<std::mutex> destroying (processorLifeLock());
                delete p;
            } };
}

void loadState (SibiloProcessor& processor, const juce::MemoryBlock& state, const juce::String& origin)
{
    // The processor ignores a block it cannot use; here that has to be an error.
    const auto xml = StatePersistence::unwrapStateXml (state.getData(), (int64_t) state.getSize());
    // Both tests run before the processor is touched, so a refused block leaves its current
    // settings as they were. The tag must match the type of the processor's own parameter tree.
    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
        throw Refusal ((origin + " is not a saved Vestral Sibilo state").toStdString());

    processor.setStateInformation (state.getData(), (int) state.getSize());
}

void applyRenderSettings (SibiloProcessor& processor, const RenderSettings& settings,
                          const std::function<void (const juce::String&)>& note)
{
    // The state goes in first so that the assignments override it; of two assignments to one ID
    // the later wins. If one is refused, those before it have already been applied.
    if (! settings.initialState.isEmpty())
        loadState (processor, settings.initialState, settings.stateOrigin);

    for (const auto& assignment : settings.assignments)
    {
        const auto applied = applySetting (processor.parameters, assignment);
        if (applied.wasAdjusted() && note)
            note (applied.id + " set to " + applied.appliedText + ", its nearest step");
    }
}

juce::MemoryBlock languageFreeState (SibiloProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The language attribute is dropped so that the recorded state does not depend on it. A block
    // that cannot be unwrapped is returned as the processor gave it.
    if (auto xml = StatePersistence::unwrapStateXml (state.getData(), (int64_t) state.getSize()))
    {
        xml->removeAttribute (StatePersistence::languageAttribute);
        state.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
    }
    return state;
}

RenderResult renderFile (const RenderTask& task, const RenderContext& context)
{
    const auto& settings = task.settings;
    const auto recordFile = recordFileFor (task.output);

    auto input = openCheckedInput (task.input, settings.allowDamaged);
    checkTargets (task, recordFile);

    const auto inputSha256 = sha256OfFile (task.input);
    // An empty expected hash turns this check off. It comes before the processor is made, so a
    // wrong input costs no rendering.
    if (task.expectedInputSha256.isNotEmpty() && inputSha256 != task.expectedInputSha256)
        throw Refusal ("the input " + quoted (task.input) + " is not the file the record was made from (its SHA-256 is "
                       + inputSha256.toStdString() + ", the record's " + task.expectedInputSha256.toStdString()
                       + "); --ignore-input-hash renders it anyway");

    // Settings were tried (and any adjustment noted) before the first render.
    auto processor = makeProcessor();
    applyRenderSettings (*processor, settings, {});

    auto& reader = *input.reader;
    const double rate = reader.sampleRate;
    const auto inputChannels = (int) reader.numChannels;
    const auto inputLength = input.frames;
    // The tail is rounded to the nearest whole frame: 2.5 seconds at 11025 Hz is 27562.5 frames
    // and becomes 27563.
    const auto tailLength = (int64_t) std::llround (settings.tailSeconds * rate);
    const int64_t outputLength = inputLength + tailLength;

    if (input.contents.isDamaged() && context.note)
        context.note ("the input " + task.input.getFullPathName() + " is damaged: " + input.contents.damage
                      + "; rendering only the " + juce::String (inputLength) + " frames ("
                      + durationText (inputLength, rate) + ") that are there");

    // The renderer prepares the processor, so the settings have to be applied before this line to
    // hold from the first sample.
    OfflineRenderer renderer (*processor, rate, inputChannels, settings.blockSize, settings.transport);
    AudioFileWriter writer (task.output, rate, OfflineRenderer::outputChannels, settings.sampleFormat);

    std::optional<SpectrogramBuilder> inputPicture, outputPicture;
    if (task.spectrogram != juce::File())
    {
        // Both pictures span the output's length, tail included, so that the two panels can share
        // one time axis. They are created together, which is why testing inputPicture alone is
        // enough later on.
        inputPicture.emplace (rate, outputLength, spectrogramPlotWidth, spectrogramPlotHeight);
        outputPicture.emplace (rate, outputLength, spectrogramPlotWidth, spectrogramPlotHeight);
    }

    float peak = 0.0f;
    const auto started = std::chrono::steady_clock::now();
    const bool finished = renderer.run (
        inputLength, tailLength,
        [&] (juce::AudioBuffer<float>& block, int n, int64_t position) {
            readInput (reader, block, n, position);
            // The block is processed in place, so the input has to be captured here, before the
            // plug-in's output replaces it.
            if (inputPicture)
                inputPicture->push (block.getArrayOfReadPointers(), inputChannels, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int offset, int n) {
            writer.write (block, offset, n);
            peak = std::max (peak, block.getMagnitude (offset, n));
            if (outputPicture)
            {
                // Channel 1 exists even for mono input, because the renderer above was made with
                // its default of two output channels. The pointers start at the offset, as the
                // aligned samples may begin inside the block.
                const float* channels[] = { block.getReadPointer (0, offset), block.getReadPointer (1, offset) };
                outputPicture->push (channels, 2, n);
            }
        },
        context.progress);

    RenderResult result;
    if (! finished)
        return result; // the writer removes its temporary file

    auto& record = result.record;
    record.version = SIBILO_VERSION_STRING;
    record.date = utcNow();
    record.commandLine = context.commandLine;
    record.workingFolder = juce::File::getCurrentWorkingDirectory().getFullPathName();
    record.inputPath = task.input.getFullPathName();
    record.inputSha256 = inputSha256;
    record.hostSampleRate = rate;
    record.inputChannels = inputChannels;
    record.inputFrames = inputLength;
    record.inputClaimedFrames = input.contents.claimedFrames;
    record.inputDamage = input.contents.damage;
    record.outputPath = task.output.getFullPathName();
    // finish() has to follow the last written block and precede the commit, so the hash describes
    // the completed file before it takes its final name.
    record.outputSha256 = sha256OfFile (writer.finish());
    record.outputFrames = outputLength;
    record.sampleFormat = settings.sampleFormat;
    record.internalSampleRate = processor->getInternalRateHz();
    record.latencySamples = renderer.getLatencySamples();
    record.transport = settings.transport;
    record.blockSize = settings.blockSize;
    record.tailSeconds = settings.tailSeconds;
    record.allowDamaged = settings.allowDamaged;
    const auto carrier = processor->snapshotSettings().carrier;
    record.carrierIndex = (int) carrier;
    record.carrierName = currentValueText (*processor, ParameterIds::carrier);
    record.reproducible = carrier != CarrierType::pinkNoise; // the one carrier that draws new noise every run
    record.parameters = recordParameters (*processor);
    // The state is taken after the assignments were applied, so it contains them; taskFromRecord
    // can repeat the render from it without a list of assignments.
    record.state = languageFreeState (*processor);

    // The record is prepared first so that the output and its record appear together;
    // a record left from an earlier output of this name would describe another file.
    std::optional<StagedFile> stagedRecord;
    if (task.writeRecord)
    {
        const auto json = toJson (record).toStdString();
        stagedRecord.emplace (recordFile, json.data(), json.size());
    }
    // The old record goes after the new one is staged and before the output is committed. If it
    // cannot be removed, the exception leaves the new output uncommitted, so it does not end up
    // beside a record of something else.
    if (recordFile.existsAsFile() && ! recordFile.deleteFile())
        throw std::runtime_error ("cannot remove the old record " + quoted (recordFile));
    writer.commit();
    // Committing the record last means that a failed output commit leaves no record describing an
    // output that is not there.
    if (stagedRecord)
        stagedRecord->commit();

    // The output and its record are already in place here, so a failure while drawing or saving
    // the state does not undo them.
    if (inputPicture)
    {
        std::vector<SpectrogramPanel> panels;
        panels.push_back (panel ("Input: " + task.input.getFileName() + " (" + (inputChannels == 1 ? "mono" : "stereo")
                                     + ", " + juce::String (juce::roundToInt (rate)) + " Hz)",
                                 *inputPicture));
        panels.push_back (panel ("Output: " + task.output.getFileName() + " (Vestral Sibilo, "
                                     + currentValueText (*processor, ParameterIds::bands) + " bands, "
                                     + currentValueText (*processor, ParameterIds::mode) + ", " + record.carrierName
                                     + ")",
                                 *outputPicture));
        writePng (drawSpectrograms (panels, inputPicture->getAxis(), (double) outputLength / rate), task.spectrogram);
    }

    if (task.saveState != juce::File())
    {
        // Unlike the record's copy, this state is written just as the processor gives it, language
        // attribute included.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        writeSavedState (state, task.saveState);
    }

    result.completed = true;
    // The elapsed time runs from just before the first block to this point, so it includes
    // hashing, committing and drawing as well as rendering.
    result.summary = { task.output.getFileName(),
                       outputLength,
                       rate,
                       std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(),
                       peak,
                       renderer.getLatencySamples() };
    return result;
}
} // namespace sibilo::render
