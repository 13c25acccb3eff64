#include "render/CommandLine.h"

#include "render/ParameterText.h"
#include "render/Refusal.h"

#include <cmath>
#include <set>
#include <tuple>
#include <utility>

namespace sibilo::render
{
namespace
{
int parseWhole (const juce::String& option, const juce::String& text, int lowest, int highest, const char* unit)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < lowest || *value > highest)
        refuse (option + " takes a whole number of " + unit + " from " + juce::String (lowest) + " to "
                + juce::String (highest) + ", not \"" + text + "\"");
    return (int) *value;
}

double parseTail (const juce::String& text)
{
    const auto value = parseNumber (text);
    if (! value || *value < 0.0 || *value > maximumTailSeconds)
        refuse ("--tail takes seconds from 0 to " + juce::String ((int) maximumTailSeconds) + ", not \"" + text + "\"");
    return *value;
}

TransportMode parseTransport (const juce::String& text)
{
    if (text == "plain")
        return TransportMode::plain;
    if (text == "compensated")
        return TransportMode::compensated;
    refuse ("--transport takes \"plain\" or \"compensated\", not \"" + text + "\"");
}

juce::String parseFormat (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    if (lower == "wav" || lower == "aiff" || lower == "flac")
        return lower;
    if (lower == "aif")
        return "aiff";
    refuse ("--format takes wav, aiff or flac, not \"" + text + "\"");
}

// "K/N": the K-th of N parts of a batch.
std::pair<int, int> parseShard (const juce::String& text)
{
    const auto k = parseNumber (text.upToFirstOccurrenceOf ("/", false, false));
    const auto n = parseNumber (text.fromFirstOccurrenceOf ("/", false, false));
    if (! text.containsChar ('/') || ! k || ! n || *k != std::floor (*k) || *n != std::floor (*n) || *n < 1
        || *n > maximumShards || *k < 1 || *k > *n)
        refuse ("--shard takes K/N, the K-th of N parts with 1 <= K <= N <= " + juce::String (maximumShards)
                + " (--shard 2/8), not \"" + text + "\"");
    return { (int) *k, (int) *n };
}

juce::String checkSweep (const juce::String& text)
{
    const auto values = text.fromFirstOccurrenceOf ("=", false, false);
    if (! text.containsChar ('=') || text.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty()
        || values.trim().isEmpty())
        refuse ("--sweep needs ID=VALUE,VALUE,..., got \"" + text + "\"");
    return text;
}

// Options that a render from a record takes from the record instead.
constexpr const char* fixedByRecord[] = { "--set",           "--state",  "--sweep",       "--block",
                                          "--float",         "--tail",   "--transport",   "--allow-damaged",
                                          "--output-folder", "--format", "--spectrogram", "--save-state" };
} // namespace

RenderOptions parseCommandLine (const juce::StringArray& arguments)
{
    RenderOptions options;
    juce::StringArray positional;
    std::set<juce::String> given;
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
        else if (name == "--sweep")              options.sweeps.add (checkSweep (value()));
        else if (name == "--state")              options.stateFile = value();
        else if (name == "--save-state")         options.saveStateFile = value();
        else if (name == "--spectrogram")        options.spectrogramFile = value();
        else if (name == "--tail")               options.tailSeconds = parseTail (value());
        else if (name == "--block")              options.blockSize = parseWhole (name, value(), 1, OfflineRenderer::maximumBlockSize, "samples");
        else if (name == "--jobs" || name == "-j") options.jobs = parseWhole (name, value(), 1, maximumJobs, "files");
        else if (name == "--transport")          options.transport = parseTransport (value());
        else if (name == "--output-folder" || name == "-o") options.outputFolder = value();
        else if (name == "--format")             options.format = parseFormat (value());
        else if (name == "--shard")              std::tie (options.shardIndex, options.shardCount) = parseShard (value());
        else if (name == "--from-record")        options.fromRecord = value();
        else if (name == "--float")              { flag(); options.sampleFormat = SampleFormat::float32; }
        else if (name == "--overwrite")          { flag(); options.overwrite = true; }
        else if (name == "--no-record")          { flag(); options.noRecord = true; }
        else if (name == "--ignore-input-hash")  { flag(); options.ignoreInputHash = true; }
        else if (name == "--allow-damaged")      { flag(); options.allowDamaged = true; }
        else if (name == "--quiet" || name == "-q") { flag(); options.quiet = true; }
        else if (name == "--list")               { flag(); options.list = true; }
        else if (name == "--help" || name == "-h") { flag(); options.help = true; }
        else if (name == "--version")            { flag(); options.version = true; }
        else
            refuse ("unknown option \"" + argument + "\" (--help lists the options)");
        // clang-format on
        given.insert (name == "-o" ? juce::String ("--output-folder") : name);
    }

    if (options.help || options.version || options.list)
        return options;

    const bool sharded = options.shardCount > 0;
    if (options.fromRecord.isNotEmpty())
    {
        if (sharded)
            refuse ("--shard splits a batch or a sweep; --from-record renders one file");
        for (const auto* option : fixedByRecord)
            if (given.count (option) != 0)
                refuse (juce::String ("--from-record takes the settings from the record; it cannot be combined with ")
                        + option);
        if (positional.size() < 1 || positional.size() > 2)
            refuse ("--from-record needs an OUTPUT, after the INPUT if the input is not the recorded one");
        options.output = positional[positional.size() - 1];
        if (positional.size() == 2)
            options.inputs.add (positional[0]);
        return options;
    }
    if (options.ignoreInputHash)
        refuse ("--ignore-input-hash goes with --from-record");

    if (options.format == "flac" && options.sampleFormat == SampleFormat::float32)
        refuse ("--float needs --format wav or aiff; FLAC holds integer samples only");

    if (options.isBatch())
    {
        if (positional.isEmpty())
            refuse ("--output-folder needs one or more INPUT files or folders");
        options.inputs = positional;
        if (options.spectrogramFile.isNotEmpty() || options.saveStateFile.isNotEmpty())
            refuse ("--spectrogram and --save-state go with a single INPUT and OUTPUT, not with --output-folder");
        return options;
    }
    if (options.format.isNotEmpty())
        refuse ("--format goes with --output-folder; a single OUTPUT's extension names its format");

    if (positional.size() == 2)
    {
        options.inputs.add (positional[0]);
        options.output = positional[1];
    }
    else if (! (positional.isEmpty() && options.saveStateFile.isNotEmpty()))
    {
        refuse (positional.size() < 2 ? juce::String ("give an INPUT and an OUTPUT file (--help shows the usage)")
                                      : "too many files: " + positional.joinIntoString (" ")
                                            + " (give one INPUT and one OUTPUT, or --output-folder for a batch)");
    }

    if (options.sweeps.size() > 0 && options.inputs.isEmpty())
        refuse ("--sweep needs an INPUT and an OUTPUT");
    if (sharded && options.sweeps.isEmpty())
        refuse ("--shard splits a batch (--output-folder) or a sweep; a single render has nothing to split");
    if (options.spectrogramFile.isNotEmpty() && options.inputs.isEmpty())
        refuse ("--spectrogram needs an INPUT and an OUTPUT to draw");
    if (options.spectrogramFile.isNotEmpty() && ! options.spectrogramFile.endsWithIgnoreCase (".png"))
        refuse ("--spectrogram writes PNG; name the file .png");
    if (options.sweeps.size() > 0 && (options.spectrogramFile.isNotEmpty() || options.saveStateFile.isNotEmpty()))
        refuse ("--spectrogram and --save-state go with a single render, not with --sweep");
    return options;
}

juce::String usageText()
{
    return R"(Usage: sibilo-render INPUT OUTPUT [options]
       sibilo-render INPUT... --output-folder FOLDER [options]
       sibilo-render --from-record RECORD.json [INPUT] OUTPUT
       sibilo-render --list [--state FILE] [--set ID=VALUE]...
       sibilo-render [--state FILE] [--set ID=VALUE]... --save-state FILE

Runs the Vestral Sibilo processor over audio files, as a host renders offline.
INPUT is WAV, AIFF or FLAC, mono or stereo. OUTPUT is stereo, at the input's
sample rate, in the format its extension names (.wav, .aif/.aiff, .flac), and
exactly as long as the input (plus --tail), aligned with it: the plug-in's
latency is compensated. Beside every output a record NAME.json (for an output
NAME, e.g. vocoded.wav.json) says how it was made: program version, every
parameter, the saved state, rates, latency, block size, carrier, the SHA-256 of
input and output, the command line and the date.

Settings:
  --set ID=VALUE      Set a parameter to its value as the editor shows it;
                      repeatable. Numbers in the parameter's units
                      (--set bands=32 --set start=100 --set gain=-6), choices
                      by index or text (--set carrier=Sine, --set mode=1),
                      switches as 0/1/on/off/true/false. --list shows them all.
  --state FILE        Load a saved plug-in state first; --set applies on top.
                      Any form hosts save, found by its content: the
                      plug-in's own state (--save-state), a base64 chunk of it
                      or of its VST3 state (as Ardour keeps it in a session),
                      a VST3 preset (.vstpreset), an LV2 state folder or
                      preset bundle (jalv, Ardour) or its state.ttl.
  --sweep ID=V1,V2,.. Render every input once per value, the value added to
                      the output's name (speech_bands=8.wav). Several sweeps
                      render every combination.
  --transport MODE    plain (default): the transport's position p carries input
                      sample p, so every input sample is processed and
                      "Fixed-seed pink" noise starts with the input.
                      compensated: as a latency-compensating host (a DAW
                      bouncing from position 0) does, position p carries input
                      sample p + latency; the first latency's worth of input
                      is not heard. Matches such a bounce bit for bit.
  --tail SECONDS      Add this much of the plug-in's tail after the input ends.
  --block N           Host block size in samples, 1 to 65536 (default 512).
                      The output does not depend on it.
  --float             Write 32-bit float samples (WAV and AIFF); the default
                      is 24-bit.

Batches:
  --output-folder DIR, -o DIR
                      Render every INPUT (files, and folders searched for audio
                      files) into DIR under the same names (a folder's files
                      keep their path below it). Outputs that exist are not
                      replaced without --overwrite. A bad input is reported and
                      skipped; the others are rendered.
  --jobs N, -j N      Render N files at once (default: one per core), each with
                      its own processor.
  --format FORMAT     Write every output as wav, aiff or flac (default: the
                      input's own format).
  --shard K/N         Render only the K-th of N parts of the batch (or sweep):
                      its renders in a fixed order (inputs by their path below
                      the folder given, each with its sweep points) dealt out
                      in turn to N parts. N machines or job-array tasks given
                      the same command and shard count each render one part;
                      together they render every file once.
  --overwrite         Replace outputs (and their records) that exist.

Records:
  --no-record         Write no record (and remove the record of an earlier
                      output of the same name, which would no longer match).
  --from-record FILE  Render the recorded input again with the recorded
                      settings and say whether the output is byte-identical to
                      the recorded one (it is for every carrier but "Pink
                      noise"). The input is the recorded path unless given; one
                      whose SHA-256 differs from the record's is refused.
  --ignore-input-hash Render a different input with a record's settings.

Damaged files:
  A file whose header claims more audio than the file holds (cut short, a wrong
  data size or frame count, FLAC frames that do not decode) is refused.
  --allow-damaged     Render only the audio that is really there instead, and
                      say so on the console and in the record.

Other:
  --spectrogram PNG   Draw the input's and the output's spectrograms.
  --save-state FILE   Write the state in effect (after --set) to FILE. Without
                      INPUT and OUTPUT, only the state is written. A name
                      ending in .vstpreset writes a VST3 preset, one ending in
                      .lv2 an LV2 preset bundle (a folder; put it in ~/.lv2
                      for LV2 hosts to list it); any other the plug-in's own
                      state.
  --quiet, -q         Print nothing but problems.
  --list              List every parameter: ID, value in effect (after --state
                      and --set), name, default, range or choices.
  --help, -h          Show this help.
  --version           Show the program's version.

A progress bar appears on a terminal (for a single render after a second); a
batch prints one line per file when its output is not a terminal.

Exit status: 0 done; 2 refused (bad option, parameter or file; nothing is
written; in a batch, some inputs were refused and skipped, the others were
rendered); 3 rendered from a record, but the output differs from the recorded
one although the carrier is reproducible; 1 failed while working; 130
interrupted. An output is written under a temporary name and renamed when
complete, so a file under an output's name is always whole.
)";
}
} // namespace sibilo::render
