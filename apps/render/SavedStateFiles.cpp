#include "render/SavedStateFiles.h"

#include "render/AudioFiles.h"
#include "render/Refusal.h"
#include "render/TurtleStatements.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace sibilo::render
{
namespace
{
// What the plug-in's own state block starts with (the framework's binary XML wrapper),
// and the fixed part around its text: magic, text length, and a closing zero byte.
constexpr char ownBlockMagic[] = "VC2!";
constexpr size_t ownBlockOverhead = 9;

// A state is a few kilobytes; nothing a host saves for it comes near these sizes.
constexpr juce::int64 largestStateFile = 16 << 20;
constexpr int largestBundleFileCount = 64;

// Forms wrap each other (a base64 chunk of a VST3 state, say), but never deeply.
constexpr int deepestNesting = 4;

// The VST3 preset file: a header naming the component's class, its chunks, and a list
// of the chunks at the end.
constexpr char presetMagic[] = "VST3";
constexpr size_t presetHeaderSize = 48; // magic, version, class ID, list offset
constexpr char componentChunkId[] = "Comp";
constexpr char chunkListId[] = "List";

// What the VST3 wrapper appends to the plug-in's block: an empty private section.
constexpr char vst3TrailerId[] = "JUCEPrivateData";

const juce::String lv2PluginUri (JucePlugin_LV2URI);
const juce::String lv2StateProperty = lv2PluginUri + ":StateString";

bool startsWith (const juce::MemoryBlock& bytes, const char* magic)
{
    const auto length = std::strlen (magic);
    return bytes.getSize() >= length && std::memcmp (bytes.getData(), magic, length) == 0;
}

uint32_t readLittleEndian32 (const uint8_t* p)
{
    return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
}

uint64_t readLittleEndian64 (const uint8_t* p)
{
    return (uint64_t) readLittleEndian32 (p) | (uint64_t) readLittleEndian32 (p + 4) << 32;
}

// The VST3 component's class ID as the preset file writes it: the four words of the
// ID the wrapper derives from the manufacturer and plug-in codes, in hex.
juce::String vst3ComponentClassId()
{
    char text[33];
    std::snprintf (text, sizeof (text), "%08X%08X%08X%08X", 0xABCDEF01u, 0x9182FAEBu,
                   (unsigned) JucePlugin_ManufacturerCode, (unsigned) JucePlugin_PluginCode);
    return text;
}

juce::MemoryBlock unwrap (const juce::MemoryBlock& bytes, const juce::String& origin, int depth);

// The plug-in's block ends where its text length says: anything after it is what a
// wrapper appended (the VST3 wrapper's private section).
juce::MemoryBlock ownBlockFrom (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 8)
        return bytes;
    const auto textLength = (size_t) readLittleEndian32 (static_cast<const uint8_t*> (bytes.getData()) + 4);
    const auto length = textLength + ownBlockOverhead;
    if (length >= bytes.getSize())
        return bytes;
    return juce::MemoryBlock (bytes.getData(), length);
}

juce::MemoryBlock componentStateOfPreset (const juce::MemoryBlock& bytes, const juce::String& origin, int depth)
{
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    const auto size = (uint64_t) bytes.getSize();
    const auto damaged = [&] { return Refusal ((origin + " is a damaged VST3 preset").toStdString()); };
    if (size < presetHeaderSize)
        throw damaged();

    const auto classId = juce::String::fromUTF8 ((const char*) data + 8, 32);
    if (classId != vst3ComponentClassId())
        throw Refusal ((origin + " is a VST3 preset of another plug-in").toStdString());

    const auto listOffset = readLittleEndian64 (data + 40);
    if (listOffset > size || size - listOffset < 8 || std::memcmp (data + listOffset, chunkListId, 4) != 0)
        throw damaged();

    const auto count = (uint64_t) readLittleEndian32 (data + listOffset + 4);
    constexpr uint64_t entrySize = 20; // ID, offset, size
    if (count > (size - listOffset - 8) / entrySize)
        throw damaged();

    for (uint64_t i = 0; i < count; ++i)
    {
        const auto* entry = data + listOffset + 8 + i * entrySize;
        if (std::memcmp (entry, componentChunkId, 4) != 0)
            continue;
        const auto offset = readLittleEndian64 (entry + 4);
        const auto length = readLittleEndian64 (entry + 12);
        if (offset > size || length > size - offset)
            throw damaged();
        return unwrap (juce::MemoryBlock (data + offset, (size_t) length), origin, depth + 1);
    }
    throw Refusal ((origin + " is a VST3 preset without the plug-in's state").toStdString());
}

bool isPrintableText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (data[i] == 0 || (data[i] < 0x20 && data[i] != '\n' && data[i] != '\r' && data[i] != '\t'))
            return false;
    return bytes.getSize() > 0;
}

// The framework's own base64 form, as the LV2 wrapper stores the state: the length in
// bytes, a dot, then the data in the framework's alphabet.
bool isFrameworkBase64 (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');
    return dot > 0 && text.substring (0, dot).containsOnly ("0123456789")
           && text.substring (dot + 1).containsOnly (
               ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
}

bool isStandardBase64 (const juce::String& text)
{
    return text.length() >= 4 && text.length() % 4 == 0
           && text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
}

// The state strings the plug-in's LV2 wrapper stored in a Turtle document (a host's
// state.ttl or a preset), in the order they appear.
std::vector<juce::String> lv2StateStrings (const std::string& text, const std::string& baseUri)
{
    std::vector<TurtleStatement> statements;
    std::vector<juce::String> states;
    if (! readTurtle (text, baseUri, statements))
        return states;
    for (const auto& statement : statements)
        if (statement.objectIsLiteral && juce::String (statement.predicate) == lv2StateProperty)
            states.push_back (juce::String::fromUTF8 (statement.object.c_str()));
    return states;
}

juce::MemoryBlock fromLv2StateString (const juce::String& text, const juce::String& origin, int depth)
{
    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text.trim()))
        throw Refusal ((origin + " holds an LV2 state that is not readable").toStdString());
    return unwrap (decoded, origin, depth + 1);
}

juce::MemoryBlock unwrap (const juce::MemoryBlock& bytes, const juce::String& origin, int depth)
{
    const auto notOurs = [&] {
        return Refusal ((origin
                         + " is not a saved Vestral Sibilo state (the plug-in's own state, a base64 chunk of it, "
                           "a VST3 preset, or an LV2 state or preset)")
                            .toStdString());
    };
    if (depth > deepestNesting)
        throw notOurs();

    if (startsWith (bytes, ownBlockMagic))
        return ownBlockFrom (bytes);

    if (startsWith (bytes, presetMagic))
        return componentStateOfPreset (bytes, origin, depth);

    if (! isPrintableText (bytes))
        throw notOurs();

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    const auto compact = text.removeCharacters (" \t\r\n");

    if (isFrameworkBase64 (compact))
        return fromLv2StateString (compact, origin, depth);

    if (isStandardBase64 (compact))
    {
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded, compact))
            return unwrap (decoded.getMemoryBlock(), origin, depth + 1);
    }

    const auto states = lv2StateStrings (text.toStdString(), "file:///state.ttl");
    if (states.size() == 1)
        return fromLv2StateString (states.front(), origin, depth);
    if (states.size() > 1)
        throw Refusal ((origin + " holds more than one state of the plug-in").toStdString());

    throw notOurs();
}

// An LV2 state folder (what jalv and Ardour save) or preset bundle: the state is in one
// of its Turtle files, the manifest naming it with rdfs:seeAlso. Every Turtle file is
// read, so a folder whose manifest names its files differently still works.
juce::MemoryBlock readLv2Folder (const juce::File& folder)
{
    const auto origin = juce::String (quoted (folder));
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.ttl");
    if (files.isEmpty())
        throw Refusal ((origin + " is a folder without LV2 state or preset files (*.ttl)").toStdString());
    if (files.size() > largestBundleFileCount)
        throw Refusal ((origin + " holds too many Turtle files to be an LV2 state or preset").toStdString());

    std::set<juce::String> states;
    for (const auto& file : files)
    {
        if (file.getSize() > largestStateFile)
            continue;
        const auto text = file.loadFileAsString().toStdString();
        for (const auto& state : lv2StateStrings (text, juce::URL (file).toString (false).toStdString()))
            states.insert (state);
    }

    if (states.empty())
        throw Refusal ((origin + " holds no state of the plug-in (is it an LV2 state or preset of Vestral Sibilo?)")
                           .toStdString());
    if (states.size() > 1)
        throw Refusal ((origin + " holds more than one state of the plug-in").toStdString());
    return fromLv2StateString (*states.begin(), origin, 0);
}

// What a preset's file name may hold; the label keeps the name as it was given.
juce::String presetFileStem (const juce::File& bundle)
{
    auto stem = bundle.getFileNameWithoutExtension().retainCharacters (
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    return stem.isEmpty() ? juce::String ("preset") : stem;
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

// A folder is replaced only when it is a preset bundle: Turtle files and nothing else.
bool looksLikePresetBundle (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.isDirectory() || ! entry.getFile().hasFileExtension ("ttl"))
            return false;
    return true;
}

void writeLv2PresetBundle (const juce::MemoryBlock& state, const juce::File& bundle)
{
    if (bundle.exists() && ! (bundle.isDirectory() && looksLikePresetBundle (bundle)))
        throw Refusal ("will not replace " + quoted (bundle) + ": it is not an LV2 preset bundle");

    const auto stem = presetFileStem (bundle);
    const auto label = bundle.getFileNameWithoutExtension();
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto manifest = prefixes + "<" + stem + ".ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + lv2PluginUri
                          + "> ;\n\trdfs:seeAlso <" + stem + ".ttl> .\n";
    const auto preset = prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + lv2PluginUri + "> ;\n\trdfs:label "
                        + turtleString (label) + " ;\n\tstate:state [\n\t\t<" + lv2StateProperty + "> "
                        + turtleString (state.toBase64Encoding()) + " ;\n\t] .\n";

    // Made whole in a hidden folder beside it, then put in its place.
    const auto parent = bundle.getParentDirectory();
    const auto temporary = parent.getNonexistentChildFile ("." + bundle.getFileName() + ".partial", "", false);
    if (! temporary.createDirectory())
        throw Refusal ("cannot create " + quoted (temporary));
    const auto writeText = [&] (const juce::String& name, const juce::String& text) {
        const auto utf8 = text.toStdString();
        if (! temporary.getChildFile (name).replaceWithData (utf8.data(), utf8.size()))
        {
            temporary.deleteRecursively();
            throw Refusal ("cannot write " + quoted (temporary.getChildFile (name)));
        }
    };
    writeText ("manifest.ttl", manifest);
    writeText (stem + ".ttl", preset);

    if (bundle.exists() && ! bundle.deleteRecursively())
    {
        temporary.deleteRecursively();
        throw Refusal ("cannot replace " + quoted (bundle));
    }
    if (! temporary.moveFileTo (bundle))
    {
        temporary.deleteRecursively();
        throw Refusal ("cannot write " + quoted (bundle));
    }
}

void writeVst3Preset (const juce::MemoryBlock& state, const juce::File& target)
{
    // The component's state as the VST3 wrapper writes it: the plug-in's block and an
    // empty private section.
    juce::MemoryOutputStream component;
    component.write (state.getData(), state.getSize());
    component.writeInt64 (0);
    component.writeInt64 (0);
    component.write (vst3TrailerId, std::strlen (vst3TrailerId));

    juce::MemoryOutputStream file;
    file.write (presetMagic, 4);
    file.writeInt (1); // the format's version
    file.write (vst3ComponentClassId().toRawUTF8(), 32);
    const auto listOffset = (juce::int64) (presetHeaderSize + component.getDataSize());
    file.writeInt64 (listOffset);
    file.write (component.getData(), component.getDataSize());
    file.write (chunkListId, 4);
    file.writeInt (1);
    file.write (componentChunkId, 4);
    file.writeInt64 ((juce::int64) presetHeaderSize);
    file.writeInt64 ((juce::int64) component.getDataSize());

    replaceFileAtomically (target, file.getData(), file.getDataSize());
}
} // namespace

juce::MemoryBlock readSavedState (const juce::File& fileOrFolder)
{
    if (fileOrFolder.isDirectory())
        return readLv2Folder (fileOrFolder);

    juce::MemoryBlock data;
    if (! fileOrFolder.existsAsFile() || fileOrFolder.getSize() > largestStateFile
        || ! fileOrFolder.loadFileAsData (data))
        throw Refusal ("cannot read the state file " + quoted (fileOrFolder));

    // A state.ttl names no base of its own; relative URIs in it are the file's.
    if (fileOrFolder.hasFileExtension ("ttl"))
    {
        const auto states =
            lv2StateStrings (data.toString().toStdString(), juce::URL (fileOrFolder).toString (false).toStdString());
        if (states.size() == 1)
            return fromLv2StateString (states.front(), quoted (fileOrFolder), 0);
    }
    return unwrap (data, quoted (fileOrFolder), 0);
}

juce::MemoryBlock savedStateFromBytes (const juce::MemoryBlock& bytes, const juce::String& origin)
{
    return unwrap (bytes, origin, 0);
}

void writeSavedState (const juce::MemoryBlock& state, const juce::File& target)
{
    if (target.hasFileExtension ("vstpreset"))
        writeVst3Preset (state, target);
    else if (target.hasFileExtension ("lv2"))
        writeLv2PresetBundle (state, target);
    else
        replaceFileAtomically (target, state.getData(), state.getSize());
}
} // namespace sibilo::render
