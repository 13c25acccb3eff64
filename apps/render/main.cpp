// sibilo-render: runs the plug-in's processor over an audio file.

#include "processor/ParameterLayout.h"
#include "processor/SibiloProcessor.h"
#include "processor/StatePersistence.h"
#include "render/AudioFiles.h"
#include "render/CommandLine.h"
#include "render/ConsoleReport.h"
#include "render/OfflineRenderer.h"
#include "render/ParameterText.h"
#include "render/Refusal.h"
#include "render/SpectrogramImage.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>

namespace
{
using namespace sibilo;
using namespace sibilo::render;

constexpr int exitRefused = 2;
constexpr int exitFailed = 1;
constexpr int exitInterrupted = 130;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt (int)
{
    interrupted = 1;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}

void loadState (SibiloProcessor& processor, const juce::File& file)
{
    // A saved state is a few kilobytes; the processor refuses anything near this size anyway.
    constexpr juce::int64 largestState = 16 << 20;

    juce::MemoryBlock data;
    if (! file.existsAsFile() || file.getSize() > largestState || ! file.loadFileAsData (data))
        throw Refusal ("cannot read the state file " + quoted (file));

    // The processor ignores a block it cannot use; here that has to be an error.
    const auto xml = StatePersistence::unwrapStateXml (data.getData(), (int64_t) data.getSize());
    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
        throw Refusal (quoted (file) + " is not a saved Vestral Sibilo state");

    processor.setStateInformation (data.getData(), (int) data.getSize());
}

void applySettings (SibiloProcessor& processor, const RenderOptions& options)
{
    for (const auto& assignment : options.settings)
    {
        const auto applied = applySetting (processor.parameters, assignment);
        if (applied.wasAdjusted() && ! options.quiet)
            std::cerr << "note: " << applied.id << " set to " << applied.appliedText << ", its nearest step\n";
    }
}

void saveState (SibiloProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    replaceFileAtomically (file, state.getData(), state.getSize());
}

juce::String currentValueText (SibiloProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

// Refuses every other file the render would write if it is the input or the output.
void checkSideFile (const juce::String& path, const juce::File& input, const juce::File& output, const char* option)
{
    if (path.isEmpty())
        return;
    const auto file = fileFromArgument (path);
    if (refersToSameFile (input, file) || file == output)
        throw Refusal (std::string (option) + " " + quoted (file) + " would overwrite the input or the output");
    checkCanCreate (file);
}

int renderFile (SibiloProcessor& processor, const RenderOptions& options)
{
    const auto input = fileFromArgument (options.input);
    const auto output = fileFromArgument (options.output);

    auto reader = openInput (input);
    if (refersToSameFile (input, output))
        throw Refusal ("the output " + quoted (output) + " is the input file; choose another name");
    checkOutputTarget (output, options.sampleFormat);
    checkSideFile (options.spectrogramFile, input, output, "--spectrogram");
    checkSideFile (options.saveStateFile, input, output, "--save-state");

    const double rate = reader->sampleRate;
    const auto inputChannels = (int) reader->numChannels;
    const auto inputLength = (int64_t) reader->lengthInSamples;
    const auto tailLength = (int64_t) std::llround (options.tailSeconds * rate);
    const int64_t outputLength = inputLength + tailLength;

    OfflineRenderer renderer (processor, rate, inputChannels, options.blockSize);
    AudioFileWriter writer (output, rate, OfflineRenderer::outputChannels, options.sampleFormat);

    std::optional<SpectrogramBuilder> inputPicture, outputPicture;
    if (options.spectrogramFile.isNotEmpty())
    {
        inputPicture.emplace (rate, outputLength, spectrogramPlotWidth, spectrogramPlotHeight);
        outputPicture.emplace (rate, outputLength, spectrogramPlotWidth, spectrogramPlotHeight);
    }

    float peak = 0.0f;
    ProgressBar progress (! options.quiet);
    const auto started = std::chrono::steady_clock::now();

    const bool finished = renderer.run (
        inputLength, tailLength,
        [&] (juce::AudioBuffer<float>& block, int n, int64_t position) {
            readInput (*reader, block, n, position);
            if (inputPicture)
                inputPicture->push (block.getArrayOfReadPointers(), inputChannels, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int offset, int n) {
            writer.write (block, offset, n);
            peak = std::max (peak, block.getMagnitude (offset, n));
            if (outputPicture)
            {
                const float* channels[] = { block.getReadPointer (0, offset), block.getReadPointer (1, offset) };
                outputPicture->push (channels, 2, n);
            }
        },
        [&] (int64_t done, int64_t total) {
            progress.update (done, total);
            return interrupted == 0;
        });

    progress.finish();
    if (! finished)
    {
        std::cerr << "sibilo-render: interrupted; " << output.getFullPathName() << " was not written\n";
        return exitInterrupted;
    }
    writer.commit();
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    if (inputPicture)
    {
        std::vector<SpectrogramPanel> panels;
        panels.push_back ({ "Input: " + input.getFileName() + " (" + (inputChannels == 1 ? "mono" : "stereo") + ", "
                                + juce::String (juce::roundToInt (rate)) + " Hz)",
                            inputPicture->finish() });
        panels.push_back ({ "Output: " + output.getFileName() + " (Vestral Sibilo, "
                                + currentValueText (processor, ParameterIds::bands) + " bands, "
                                + currentValueText (processor, ParameterIds::mode) + ", "
                                + currentValueText (processor, ParameterIds::carrier) + ")",
                            outputPicture->finish() });
        writePng (drawSpectrograms (panels, inputPicture->getAxis(), (double) outputLength / rate),
                  fileFromArgument (options.spectrogramFile));
    }

    if (options.saveStateFile.isNotEmpty())
        saveState (processor, fileFromArgument (options.saveStateFile));

    if (! options.quiet)
    {
        const RenderSummary summary { output.getFileName(), outputLength, rate,
                                      wallSeconds,          peak,         renderer.getLatencySamples() };
        std::cerr << describe (summary) << "\n";
    }
    return 0;
}

int run (const RenderOptions& options)
{
    SibiloProcessor processor;

    if (options.list)
    {
        std::cout << listParameters (processor);
        return 0;
    }

    if (options.stateFile.isNotEmpty())
        loadState (processor, fileFromArgument (options.stateFile));
    applySettings (processor, options);

    if (options.input.isEmpty())
    {
        const auto file = fileFromArgument (options.saveStateFile);
        checkCanCreate (file);
        saveState (processor, file);
        if (! options.quiet)
            std::cerr << "wrote the state to " << file.getFullPathName() << "\n";
        return 0;
    }
    return renderFile (processor, options);
}
} // namespace

int main (int argc, char* argv[])
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseCommandLine (arguments);
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        juce::ScopedJuceInitialiser_GUI juceRuntime;
        return run (options);
    }
    catch (const Refusal& refusal)
    {
        std::cerr << "sibilo-render: " << refusal.what() << "\n";
        return exitRefused;
    }
    catch (const std::exception& failure)
    {
        std::cerr << "sibilo-render: failed: " << failure.what() << "\n";
        return exitFailed;
    }
}
