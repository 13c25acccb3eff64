/*
 * Turns a RenderRecord into JSON text and back, refusing a bad record instead of guessing at it.
 * toJson builds nested objects with small var helpers; readRecord parses the file, wraps the root
 * in a Reader and copies checked fields into a new record. The Reader's accessors end in
 * refuseRecord when a field is unfit, so a caller gets either a complete result or an exception.
 * Key names are spelled out separately in both directions and have to be changed together. The
 * command line and the input's channel count are written but not read back, so they keep their
 * defaults in a record that was read.
 */
#include "render/RenderRecord.h"

#include "render/CommandLine.h"
#include "render/Refusal.h"

#include <cmath>

namespace sibilo::render
{
namespace
{
constexpr const char* recordKind = "sibilo-render record";
// Written into each record and compared for equality on reading, so raising it shuts out the
// records already written with the old number.
constexpr int recordFormat = 1;

// Records are a few hundred kilobytes at most (the state is a few kilobytes).
constexpr juce::int64 largestRecordBytes = 4 << 20;

juce::var object()
{
    // The var keeps a counted reference, so putting it into a parent shares the object instead of
    // cloning it.
    return juce::var (new juce::DynamicObject());
}

void set (juce::var& target, const char* name, const juce::var& value)
{
    // The target has to come from object(): for any other kind of var getDynamicObject() gives
    // null, and nothing here checks for that.
    target.getDynamicObject()->setProperty (name, value);
}

// Whole numbers without a decimal point, so that "bands": 16 reads as it is meant.
juce::var number (double value)
{
    // Below 1.0e15 a double holds whole numbers exactly, so the cast loses nothing: 48000.0 is
    // written as 48000, while 0.5 stays a double. Infinity fails the size test and NaN the
    // equality, so neither reaches the cast.
    if (value == std::floor (value) && std::abs (value) < 1.0e15)
        return juce::var ((juce::int64) value);
    return juce::var (value);
}

juce::var strings (const juce::StringArray& items)
{
    juce::Array<juce::var> list;
    for (const auto& item : items)
        list.add (item);
    return list;
}

// Callers go on to use the value right after this call, so it must never return.
[[noreturn]] void refuseRecord (const juce::File& file, const juce::String& problem)
{
    refuse ("the record " + juce::String (quoted (file)) + " " + problem);
}

// Typed access to a parsed record that refuses, by name, a field that is missing or
// of the wrong kind.
class Reader
{
public:
    Reader (const juce::File& f, const juce::var& r)
        : file (f),
          root (r)
    {
    }

    juce::var field (const char* section, const char* name) const
    {
        // A null section means the root itself. A missing section yields a void var, which fails
        // isObject() below, so a record without "input" is refused for lacking "input.path" rather
        // than read as blanks.
        const auto& holder = section == nullptr ? root : root[section];
        if (! holder.isObject() || ! holder.hasProperty (name))
            refuseRecord (file, "has no " + path (section, name));
        return holder[name];
    }

    juce::String text (const char* section, const char* name) const
    {
        const auto value = field (section, name);
        if (! value.isString())
            refuseRecord (file, "has a " + path (section, name) + " that is not text");
        return value.toString();
    }

    double real (const char* section, const char* name, double lowest, double highest) const
    {
        const auto value = field (section, name);
        // The kinds are tested first because a var would convert text or a bool to a number
        // without complaint. Anything else becomes NaN.
        const double d = value.isInt() || value.isInt64() || value.isDouble() ? (double) value : std::nan ("");
        // Written as a negated "in range" so that NaN, which fails both comparisons, is refused;
        // testing for "below or above" would let it through.
        if (! (d >= lowest && d <= highest))
            refuseRecord (file, "has a " + path (section, name) + " that is not a number from " + juce::String (lowest)
                                    + " to " + juce::String (highest));
        return d;
    }

    bool flag (const char* section, const char* name) const
    {
        const auto value = field (section, name);
        if (! value.isBool())
            refuseRecord (file, "has a " + path (section, name) + " that is not true or false");
        return (bool) value;
    }

    juce::String hash (const char* section, const char* name) const
    {
        const auto value = text (section, name);
        // Capital hex digits are refused too, which keeps hashes comparable as plain text.
        if (value.length() != 64 || ! value.containsOnly ("0123456789abcdef"))
            refuseRecord (file, "has a " + path (section, name) + " that is not a SHA-256 in hex");
        return value;
    }

private:
    static juce::String path (const char* section, const char* name)
    {
        return "\"" + (section == nullptr ? juce::String() : juce::String (section) + ".") + name + "\"";
    }

    // Both are references, so the file and the parsed var have to outlive the Reader.
    const juce::File& file;
    const juce::var& root;
};
} // namespace

// readRecord compares against these same names, so changing a spelling makes existing records
// unreadable.
juce::String transportName (TransportMode mode)
{
    return mode == TransportMode::compensated ? "compensated" : "plain";
}

juce::String sampleFormatName (SampleFormat format)
{
    return format == SampleFormat::float32 ? "32-bit float" : "24-bit";
}

juce::File recordFileFor (const juce::File& output)
{
    return output.getSiblingFile (output.getFileName() + ".json");
}

juce::String toJson (const RenderRecord& r)
{
    auto root = object();
    set (root, "kind", recordKind);
    set (root, "format", recordFormat);
    set (root, "version", r.version);
    set (root, "date", r.date);
    set (root, "commandLine", strings (r.commandLine));
    set (root, "workingFolder", r.workingFolder);

    auto input = object();
    set (input, "path", r.inputPath);
    set (input, "sha256", r.inputSha256);
    // The same rate goes under "render" as "hostSampleRate", and that copy is the one readRecord
    // takes.
    set (input, "sampleRate", number (r.hostSampleRate));
    set (input, "channels", r.inputChannels);
    set (input, "frames", number ((double) r.inputFrames));
    set (input, "claimedFrames", number ((double) r.inputClaimedFrames));
    // The flag is derived from the text, and "damage" is present only when the flag is true;
    // readRecord asks for it under the same condition.
    set (input, "damaged", r.inputDamage.isNotEmpty());
    if (r.inputDamage.isNotEmpty())
        set (input, "damage", r.inputDamage);
    set (root, "input", input);

    auto output = object();
    set (output, "path", r.outputPath);
    set (output, "sha256", r.outputSha256);
    set (output, "frames", number ((double) r.outputFrames));
    set (output, "sampleFormat", sampleFormatName (r.sampleFormat));
    set (root, "output", output);

    auto render = object();
    set (render, "hostSampleRate", number (r.hostSampleRate));
    set (render, "internalSampleRate", number (r.internalSampleRate));
    set (render, "latencySamples", r.latencySamples);
    set (render, "transport", transportName (r.transport));
    set (render, "blockSize", r.blockSize);
    set (render, "tailSeconds", number (r.tailSeconds));
    set (render, "allowDamaged", r.allowDamaged);
    set (root, "render", render);

    auto carrier = object();
    set (carrier, "index", r.carrierIndex);
    set (carrier, "name", r.carrierName);
    set (carrier, "reproducible", r.reproducible);
    set (root, "carrier", carrier);

    juce::Array<juce::var> parameters;
    for (const auto& p : r.parameters)
    {
        auto entry = object();
        set (entry, "id", p.id);
        set (entry, "value", number (p.value));
        set (entry, "text", p.text);
        parameters.add (entry);
    }
    set (root, "parameters", parameters);
    // Standard base64, matching convertFromBase64 in readRecord. MemoryBlock's own
    // toBase64Encoding uses another alphabet and a length prefix, so the two can't be mixed.
    set (root, "state", juce::Base64::toBase64 (r.state.getData(), r.state.getSize()));

    return juce::JSON::toString (root) + "\n";
}

RenderRecord readRecord (const juce::File& file)
{
    if (! file.existsAsFile())
        refuseRecord (file, "does not exist");
    // Checked before loading, so an oversized file is never pulled into memory. A file of exactly
    // 4 MiB still passes.
    if (file.getSize() > largestRecordBytes)
        refuseRecord (file, "is too large to be a record");

    juce::var root;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), root);
    if (parsed.failed() || ! root.isObject())
        refuseRecord (file, "is not JSON: " + parsed.getErrorMessage());

    const Reader read (file, root);
    if (read.text (nullptr, "kind") != recordKind)
        refuseRecord (file, "is not a sibilo-render record");
    // The kind comes first, so unrelated JSON is told it is no record at all. A format of 2 gets
    // this message, while 0 or 1001 already fails the range.
    if (read.real (nullptr, "format", 1, 1000) != recordFormat)
        refuseRecord (file, "is of a later record format than this sibilo-render reads");

    RenderRecord r;
    r.version = read.text (nullptr, "version");
    r.date = read.text (nullptr, "date");
    r.workingFolder = read.text (nullptr, "workingFolder");

    r.inputPath = read.text ("input", "path");
    r.inputSha256 = read.hash ("input", "sha256");
    // The upper limit lies below the int64_t maximum of about 9.2e18, so the cast cannot overflow.
    r.inputFrames = (int64_t) read.real ("input", "frames", 0, 1.0e18);
    r.inputClaimedFrames = (int64_t) read.real ("input", "claimedFrames", 0, 1.0e18);
    if (read.flag ("input", "damaged"))
        r.inputDamage = read.text ("input", "damage");

    r.outputPath = read.text ("output", "path");
    r.outputSha256 = read.hash ("output", "sha256");
    r.outputFrames = (int64_t) read.real ("output", "frames", 0, 1.0e18);
    const auto format = read.text ("output", "sampleFormat");
    // Unknown names have to be stopped here, because the choice below turns everything but the
    // float name into pcm24.
    if (format != sampleFormatName (SampleFormat::pcm24) && format != sampleFormatName (SampleFormat::float32))
        refuseRecord (file, "has an unknown \"output.sampleFormat\" \"" + format + "\"");
    r.sampleFormat = format == sampleFormatName (SampleFormat::float32) ? SampleFormat::float32 : SampleFormat::pcm24;

    r.hostSampleRate =
        read.real ("render", "hostSampleRate", OfflineRenderer::minimumSampleRate, OfflineRenderer::maximumSampleRate);
    r.internalSampleRate = read.real ("render", "internalSampleRate", 0, OfflineRenderer::maximumSampleRate);
    r.latencySamples = (int) read.real ("render", "latencySamples", 0, 1 << 24);
    const auto transport = read.text ("render", "transport");
    if (transport != transportName (TransportMode::plain) && transport != transportName (TransportMode::compensated))
        refuseRecord (file, "has an unknown \"render.transport\" \"" + transport + "\"");
    r.transport =
        transport == transportName (TransportMode::compensated) ? TransportMode::compensated : TransportMode::plain;
    r.blockSize = (int) read.real ("render", "blockSize", 1, OfflineRenderer::maximumBlockSize);
    // The cast drops a fraction, so comparing with the value read again exposes it: 512.5 became
    // 512 and is refused, 512 passes.
    if (r.blockSize != read.real ("render", "blockSize", 1, OfflineRenderer::maximumBlockSize))
        refuseRecord (file, "has a \"render.blockSize\" that is not a whole number");
    r.tailSeconds = read.real ("render", "tailSeconds", 0, maximumTailSeconds);
    r.allowDamaged = read.flag ("render", "allowDamaged");

    r.carrierIndex = (int) read.real ("carrier", "index", 0, 1000);
    r.carrierName = read.text ("carrier", "name");
    r.reproducible = read.flag ("carrier", "reproducible");

    const auto parameters = read.field (nullptr, "parameters");
    if (! parameters.isArray())
        refuseRecord (file, "has \"parameters\" that are not a list");
    for (const auto& entry : *parameters.getArray())
    {
        // Each entry is its own root, hence the null sections. An entry that is not an object is
        // refused as having no "id".
        const Reader parameter (file, entry);
        r.parameters.push_back ({ parameter.text (nullptr, "id"), parameter.real (nullptr, "value", -1.0e9, 1.0e9),
                                  parameter.text (nullptr, "text") });
    }

    // Decodes straight into r.state; false makes the stream start from an empty block instead of
    // appending.
    juce::MemoryOutputStream state (r.state, false);
    if (! juce::Base64::convertFromBase64 (state, read.text (nullptr, "state")))
        refuseRecord (file, "has a \"state\" that is not base64");
    // The stream may have grown the block beyond what it wrote, and flushing trims it to size.
    // This has to happen before the return, which may move r out before the stream is destroyed.
    state.flush();
    return r;
}
} // namespace sibilo::render
