#include "render/CommandLine.h"

#include "render/OfflineRenderer.h"
#include "render/ParameterText.h"
#include "render/Refusal.h"

#include <cmath>

namespace sibilo::render
{
namespace
{
[[noreturn]] void refuse (const juce::String& message)
{
    throw Refusal (message.toStdString());
}

int parseBlockSize (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < 1 || *value > OfflineRenderer::maximumBlockSize)
        refuse ("--block takes a whole number of samples from 1 to " + juce::String (OfflineRenderer::maximumBlockSize)
                + ", not \"" + text + "\"");
    return (int) *value;
}

double parseTail (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value < 0.0 || *value > maximumTailSeconds)
        refuse ("--tail takes seconds from 0 to " + juce::String ((int) maximumTailSeconds) + ", not \"" + text + "\"");
    return *value;
}
} // namespace

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool inlineValue = argument.containsChar ('=');
        const auto value = [&]() -> juce::String {
            if (inlineValue)
                return argument.fromFirstOccurrenceOf ("=", false, false);
            if (i + 1 >= arguments.size())
                refuse (name + " needs a value");
            return arguments[++i];
        };
        const auto flag = [&] {
            if (inlineValue)
                refuse (name + " takes no value");
        };

        // clang-format off
        if (name == "--set")                     options.settings.add (value());
        else if (name == "--state")              options.stateFile = value();
        else if (name == "--save-state")         options.saveStateFile = value();
        else if (name == "--spectrogram")        options.spectrogramFile = value();
        else if (name == "--tail")               options.tailSeconds = parseTail (value());
        else if (name == "--block")              options.blockSize = parseBlockSize (value());
        else if (name == "--float")              { flag(); options.sampleFormat = SampleFormat::float32; }
        else if (name == "--quiet" || name == "-q") { flag(); options.quiet = true; }
        else if (name == "--list")               { flag(); options.list = true; }
        else if (name == "--help" || name == "-h") { flag(); options.help = true; }
        else
            refuse ("unknown option \"" + argument + "\" (--help lists the options)");
        // clang-format on
    }

    if (options.help || options.list)
        return options;

    if (positional.size() == 2)
    {
        options.input = positional[0];
        options.output = positional[1];
    }
    else if (! (positional.isEmpty() && options.saveStateFile.isNotEmpty()))
    {
        refuse (positional.size() < 2
                    ? juce::String ("give an INPUT and an OUTPUT file (--help shows the usage)")
                    : "too many files: " + positional.joinIntoString (" ") + " (give one INPUT and one OUTPUT)");
    }

    if (options.spectrogramFile.isNotEmpty() && options.input.isEmpty())
        refuse ("--spectrogram needs an INPUT and an OUTPUT to draw");
    if (options.spectrogramFile.isNotEmpty() && ! options.spectrogramFile.endsWithIgnoreCase (".png"))
        refuse ("--spectrogram writes PNG; name the file .png");
    return options;
}

juce::String usageText()
{
    return R"(Usage: sibilo-render INPUT OUTPUT [options]
       sibilo-render --list
       sibilo-render [--state FILE] [--set ID=VALUE]... --save-state FILE

Runs the Vestral Sibilo processor over an audio file, as a host renders offline.
INPUT is WAV, AIFF or FLAC, mono or stereo. OUTPUT is stereo, at the input's
sample rate, in the format its extension names (.wav, .aif/.aiff, .flac), and
exactly as long as the input (plus --tail), aligned with it: the plug-in's
latency is compensated.

Options:
  --set ID=VALUE      Set a parameter to its value as the editor shows it;
                      repeatable. Numbers in the parameter's units
                      (--set bands=32 --set start=100 --set gain=-6), choices
                      by index or text (--set carrier=Sine, --set mode=1),
                      switches as 0/1/on/off/true/false. --list shows them all.
  --state FILE        Load a saved plug-in state first; --set applies on top.
  --save-state FILE   Write the state in effect (after --set) to FILE. Without
                      INPUT and OUTPUT, only the state is written.
  --tail SECONDS      Add this much of the plug-in's tail after the input ends.
  --block N           Host block size in samples, 1 to 65536 (default 512).
                      The output does not depend on it.
  --float             Write 32-bit float samples (WAV and AIFF); the default
                      is 24-bit.
  --spectrogram PNG   Draw the input's and the output's spectrograms.
  --quiet, -q         Print nothing but errors.
  --list              List every parameter: ID, name, default, range or choices.
  --help, -h          Show this help.

A progress bar appears on a terminal for renders that take over a second; a
summary line follows every render. "Fixed-seed pink" (--set carrier=1) renders
are reproducible: the transport plays from sample 0 on every run.

Exit status: 0 done, 2 refused (bad option, parameter or file; nothing is
written), 1 failed while working, 130 interrupted (in both cases the output
is left untouched).
)";
}
} // namespace sibilo::render
