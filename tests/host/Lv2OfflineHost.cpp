// An offline LV2 host on lilv, independent of JUCE's plug-in hosting: it gives a
// plug-in what hosts such as Ardour or jalv give it and nothing more (URID mapping,
// the block-length and sample-rate options, empty atom sequences on event ports,
// control inputs at their Turtle defaults) and runs a WAV file through it in fixed
// blocks, free-wheeling (as a host's export does: no deadline). Parameters are set as
// LV2 hosts set a plug-in's lv2:Parameter: a patch:Set message with the plain value,
// here at the start of the first block.
//
// Two roles:
// - plain (the default): like lv2apply, no transport; the input goes in from its first
//   sample, and the latency is reported and left in the output.
// - compensated: a DAW that compensates latency and bounces from position 0 (Ardour,
//   for one). The plug-in first runs one block with the transport stopped, as it does
//   in a session before playback; the host reads its latency port (L) and then plays
//   from position 0, giving it input sample p + L at position p (the read-ahead that
//   lines a latent track up with the others) and a time:Position on every block. The
//   output at position p is output sample p.
//
// Usage: sibilo_lv2_offline_host PLUGIN_URI INPUT.wav OUTPUT.wav [--block N]
//            [--transport plain|compensated] [--set ID=VALUE]... [--save-state FILE]
//            [--load-state FILE] [--options standard|wide|none] [--report FILE]
// --save-state writes the plug-in's state after the run as lilv saves it: Turtle text
// for a name ending in .ttl, otherwise a state folder (manifest.ttl and state.ttl).
// --load-state restores a state or preset file (Turtle) before the first block, as a
// host loads a preset.
// --options says how the block lengths are given: as 4-byte atom:Int values (the
// default), as 8-byte atom:Int values of -1 (as Audacity gives them), or not at all
// (no options and no bounded block length).
// --report writes what the plug-in told the host: its class as lilv files it, the
// number of values it sent after the first block, and its answer to a patch:Get sent
// after the last block ("value ID VALUE" per property).
// Plug-ins are found on LV2_PATH. The output is 32-bit float, one channel per
// audio output.

#include <juce_audio_formats/juce_audio_formats.h>

// The LV2 headers' iteration macros trip -Wparentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <deque>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr const char* sampleRateOption = "http://lv2plug.in/ns/ext/parameters#sampleRate";
constexpr const char* latencyDesignation = "http://lv2plug.in/ns/lv2core#latency";
constexpr const char* reportsLatencyProperty = "http://lv2plug.in/ns/lv2core#reportsLatency";
constexpr const char* connectionOptionalProperty = "http://lv2plug.in/ns/lv2core#connectionOptional";
constexpr size_t atomBufferBytes = 64 * 1024;

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [entry, added] = ids.try_emplace (uri, (LV2_URID) uris.size() + 1);
        if (added)
            uris.emplace_back (uri);
        return entry->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapData { this, [] (LV2_URID_Map_Handle h, const char* uri) {
                              return static_cast<UridMap*> (h)->map (uri);
                          } };
    LV2_URID_Unmap unmapData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) {
                                  return static_cast<UridMap*> (h)->unmap (id);
                              } };

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris; // stable addresses for unmap
};

enum class PortKind
{
    audioIn,
    audioOut,
    controlIn,
    controlOut,
    atomIn,
    atomOut,
    unconnected
};

struct Port
{
    PortKind kind = PortKind::unconnected;
    int channel = 0;    // audio ports: their number among the inputs or outputs
    float value = 0.0f; // control ports
    bool reportsLatency = false;
    std::vector<float> audio;
    std::vector<uint64_t> atom; // 64-bit words keep sequences aligned
};

// Lilv nodes freed with the world.
struct Nodes
{
    explicit Nodes (LilvWorld* w)
        : world (w)
    {
    }
    ~Nodes()
    {
        for (auto* node : owned)
            lilv_node_free (node);
    }
    LilvNode* uri (const char* text) { return owned.emplace_back (lilv_new_uri (world, text)); }

    LilvWorld* world;
    std::vector<LilvNode*> owned;
};

int fail (const std::string& message)
{
    std::cerr << "sibilo_lv2_offline_host: " << message << "\n";
    return 1;
}

struct Setting
{
    std::string id;
    float value;
};

// Where the transport stands for a block, as a host reports it.
struct Transport
{
    int64_t frame = 0;
    bool rolling = false;
};

// An input sequence: the transport's time:Position (if the host reports one), then
// one patch:Set per setting, all at frame 0, then a patch:Get for every property if asked.
void writeEvents (Port& port, UridMap& urids, const std::string& pluginUri, const std::vector<Setting>& settings,
                  const Transport* transport, bool askForValues = false)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.mapData);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (port.atom.data()), atomBufferBytes);

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    if (transport != nullptr)
    {
        LV2_Atom_Forge_Frame position;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &position, 0, urids.map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, transport->frame);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, transport->rolling ? 1.0f : 0.0f);
        lv2_atom_forge_pop (&forge, &position);
    }
    for (const auto& setting : settings)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map ((pluginUri + ":" + setting.id).c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, setting.value);
        lv2_atom_forge_pop (&forge, &object);
    }
    if (askForValues)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
}

// The plug-in's patch:Set messages in an output sequence, as (property, value).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses" // in the sequence iteration macro
std::vector<std::pair<std::string, float>> valuesSent (const Port& port, UridMap& urids)
{
    std::vector<std::pair<std::string, float>> values;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (port.atom.data());
    if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
        return values;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != urids.map (LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value,
                             0);
        if (property == nullptr || value == nullptr || property->type != urids.map (LV2_ATOM__URID)
            || value->type != urids.map (LV2_ATOM__Float))
            continue;
        const auto* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        values.emplace_back (uri != nullptr ? uri : "", reinterpret_cast<const LV2_Atom_Float*> (value)->body);
    }
    return values;
}
#pragma GCC diagnostic pop

void resetSequence (Port& port, UridMap& urids)
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (port.atom.data());
    if (port.kind == PortKind::atomIn)
    {
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = urids.map (LV2_ATOM__Sequence);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
    else
    {
        // An output tells the plug-in how much room it has.
        sequence->atom.size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
        sequence->atom.type = urids.map (LV2_ATOM__Chunk);
    }
}

enum class BlockLengthOptions
{
    standard,
    wide,
    none
};

struct HostOptions
{
    int blockSize = 512;
    bool compensated = false;
    std::vector<Setting> settings;
    std::string stateFile, loadStateFile, reportFile;
    BlockLengthOptions blockLengths = BlockLengthOptions::standard;
};

int run (const std::string& pluginUri, const juce::File& inputFile, const juce::File& outputFile,
         const HostOptions& hostOptions)
{
    const auto blockSize = hostOptions.blockSize;
    const auto compensated = hostOptions.compensated;
    const auto& settings = hostOptions.settings;
    const auto& stateFile = hostOptions.stateFile;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        return fail ("cannot read " + inputFile.getFullPathName().toStdString());
    const auto length = (int) reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    juce::AudioBuffer<float> input ((int) reader->numChannels, length);
    reader->read (input.getArrayOfWritePointers(), input.getNumChannels(), 0, length);

    // Declared in this order so that the nodes go before the world they belong to.
    const std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), &lilv_world_free);
    lilv_world_load_all (world.get());
    Nodes nodes (world.get());

    const auto* plugin =
        lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), nodes.uri (pluginUri.c_str()));
    if (plugin == nullptr)
        return fail ("no plug-in <" + pluginUri + "> on LV2_PATH");

    auto* audioClass = nodes.uri (LILV_URI_AUDIO_PORT);
    auto* controlClass = nodes.uri (LILV_URI_CONTROL_PORT);
    auto* atomClass = nodes.uri (LILV_URI_ATOM_PORT);
    auto* inputClass = nodes.uri (LILV_URI_INPUT_PORT);
    auto* latency = nodes.uri (latencyDesignation);
    auto* reportsLatency = nodes.uri (reportsLatencyProperty);
    auto* optional = nodes.uri (connectionOptionalProperty);
    auto* designationPredicate = nodes.uri (LV2_CORE__designation);
    auto* freeWheeling = nodes.uri (LV2_CORE__freeWheeling);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    std::vector<Port> ports (numPorts);
    int audioInputs = 0, audioOutputs = 0;
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* lilvPort = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, lilvPort, inputClass);
        auto& port = ports[i];

        if (lilv_port_is_a (plugin, lilvPort, audioClass))
        {
            port.kind = isInput ? PortKind::audioIn : PortKind::audioOut;
            port.channel = isInput ? audioInputs++ : audioOutputs++;
            port.audio.assign ((size_t) blockSize, 0.0f);
        }
        else if (lilv_port_is_a (plugin, lilvPort, controlClass))
        {
            port.kind = isInput ? PortKind::controlIn : PortKind::controlOut;
            port.value = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            auto* designation = lilv_port_get (plugin, lilvPort, designationPredicate);
            port.reportsLatency = ! isInput
                                  && (lilv_port_has_property (plugin, lilvPort, reportsLatency)
                                      || (designation != nullptr && lilv_node_equals (designation, latency)));
            if (isInput && designation != nullptr && lilv_node_equals (designation, freeWheeling))
                port.value = 1.0f;
            lilv_node_free (designation);
        }
        else if (lilv_port_is_a (plugin, lilvPort, atomClass))
        {
            port.kind = isInput ? PortKind::atomIn : PortKind::atomOut;
            port.atom.assign (atomBufferBytes / sizeof (uint64_t), 0);
        }
        else if (! lilv_port_has_property (plugin, lilvPort, optional))
            return fail ("port " + std::to_string (i) + " has a type this host does not support");
    }

    if (input.getNumChannels() != audioInputs && input.getNumChannels() != 1)
        return fail ("the input has " + std::to_string (input.getNumChannels()) + " channels, the plug-in "
                     + std::to_string (audioInputs) + " audio inputs");

    UridMap urids;
    auto maxBlock = (int32_t) blockSize, minBlock = (int32_t) 1, nominalBlock = (int32_t) blockSize;
    auto sampleRate = (float) rate;
    const auto intType = urids.map (LV2_ATOM__Int);
    const auto floatType = urids.map (LV2_ATOM__Float);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType,
          &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (sampleRateOption), sizeof (float), floatType, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // The block lengths as Audacity 3.2 gives them: 8-byte atom:Int values, all -1.
    int64_t unknownLength = -1;
    const LV2_Options_Option wideOptions[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int64_t), intType,
          &unknownLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int64_t), intType,
          &unknownLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int64_t), intType,
          &unknownLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (sampleRateOption), sizeof (float), floatType, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.mapData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapData };
    const auto* givenOptions = hostOptions.blockLengths == BlockLengthOptions::wide ? wideOptions : options;
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (givenOptions) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* allFeatures[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    const LV2_Feature* featuresWithoutOptions[] = { &mapFeature, &unmapFeature, nullptr };
    const auto* const* features =
        hostOptions.blockLengths == BlockLengthOptions::none ? featuresWithoutOptions : allFeatures;

    auto* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
        return fail ("the plug-in did not instantiate");

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        auto& port = ports[i];
        void* data = nullptr;
        if (! port.audio.empty())
            data = port.audio.data();
        else if (! port.atom.empty())
            data = port.atom.data();
        else if (port.kind == PortKind::controlIn || port.kind == PortKind::controlOut)
            data = &port.value;
        lilv_instance_connect_port (instance, i, data);
    }

    const auto reportedLatency = [&] {
        for (const auto& port : ports)
            if (port.reportsLatency)
                return (int64_t) std::lround (port.value);
        return (int64_t) 0;
    };

    if (! hostOptions.loadStateFile.empty())
    {
        auto* state =
            lilv_state_new_from_file (world.get(), &urids.mapData, nullptr, hostOptions.loadStateFile.c_str());
        if (state == nullptr)
            return fail ("cannot read the state " + hostOptions.loadStateFile);
        const auto ignorePortValue = [] (const char*, void*, const void*, uint32_t, uint32_t) {};
        lilv_state_restore (state, instance, ignorePortValue, nullptr, 0, features);
        lilv_state_free (state);
    }

    // What the plug-in sent the host, the last value of each property winning.
    std::vector<std::pair<std::string, float>> sentValues;
    size_t sentAfterFirstBlock = 0;
    int blocksRun = 0;

    // One block: input from `inputStart` (silence outside the file), the events, and
    // the outputs copied to `outputStart` unless it is negative.
    juce::AudioBuffer<float> output (audioOutputs, length);
    const auto runBlock = [&] (int64_t inputStart, int n, const std::vector<Setting>& blockSettings,
                               const Transport* transport, int64_t outputStart, bool askForValues = false) {
        for (auto& port : ports)
        {
            if (port.kind == PortKind::audioIn)
            {
                std::fill (port.audio.begin(), port.audio.end(), 0.0f);
                const auto available = std::clamp<int64_t> (length - inputStart, 0, n);
                if (available > 0)
                    std::copy_n (
                        input.getReadPointer (input.getNumChannels() == 1 ? 0 : port.channel, (int) inputStart),
                        available, port.audio.begin());
            }
            else if (port.kind == PortKind::atomIn && (transport != nullptr || ! blockSettings.empty() || askForValues))
                writeEvents (port, urids, pluginUri, blockSettings, transport, askForValues);
            else if (port.kind == PortKind::atomIn || port.kind == PortKind::atomOut)
                resetSequence (port, urids);
        }

        lilv_instance_run (instance, (uint32_t) n);

        for (const auto& port : ports)
            if (port.kind == PortKind::atomOut)
                for (auto& sent : valuesSent (port, urids))
                    sentValues.push_back (std::move (sent));
        if (++blocksRun == 1)
            sentAfterFirstBlock = sentValues.size();

        if (outputStart >= 0)
            for (auto& port : ports)
                if (port.kind == PortKind::audioOut)
                    output.copyFrom (port.channel, (int) outputStart, port.audio.data(), n);
    };

    lilv_instance_activate (instance);
    if (compensated)
    {
        const Transport stopped { 0, false };
        runBlock (length, blockSize, settings, &stopped, -1);
        const auto hostLatency = reportedLatency();
        for (int position = 0; position < length; position += blockSize)
        {
            const Transport rolling { position, true };
            runBlock (position + hostLatency, std::min (blockSize, length - position), {}, &rolling, position);
        }
        std::cerr << "latency " << hostLatency << " samples (compensated)\n";
    }
    else
    {
        for (int position = 0; position < length; position += blockSize)
            runBlock (position, std::min (blockSize, length - position),
                      position == 0 ? settings : std::vector<Setting> {}, nullptr, position);
        std::cerr << "latency " << reportedLatency() << " samples (not compensated)\n";
    }
    if (! hostOptions.reportFile.empty())
    {
        // Forget what was sent so far: the report's values are the answer to the question.
        sentValues.clear();
        runBlock (length, std::min (blockSize, 64), {}, nullptr, -1, true);

        std::string report = "class ";
        report += lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin)));
        report += "\nsent after the first block " + std::to_string (sentAfterFirstBlock) + "\n";
        const auto prefix = pluginUri + ":";
        for (const auto& [property, value] : sentValues)
            if (property.rfind (prefix, 0) == 0)
                report +=
                    "value " + property.substr (prefix.size()) + " " + juce::String (value, 6).toStdString() + "\n";
        if (! juce::File (hostOptions.reportFile).replaceWithText (report))
            return fail ("cannot write the report to " + hostOptions.reportFile);
    }
    if (! stateFile.empty())
    {
        // As a host saves a session: the plug-in's own state, no port values.
        const auto noPortValues = [] (const char*, void*, uint32_t* size, uint32_t* type) -> const void* {
            *size = 0;
            *type = 0;
            return nullptr;
        };
        auto* state = lilv_state_new_from_instance (plugin, instance, &urids.mapData, nullptr, nullptr, nullptr,
                                                    nullptr, noPortValues, nullptr, LV2_STATE_IS_POD, features);
        bool written = false;
        if (juce::File (stateFile).hasFileExtension ("ttl"))
        {
            auto* text = lilv_state_to_string (world.get(), &urids.mapData, &urids.unmapData, state,
                                               "urn:sibilo:saved-state", nullptr);
            written = text != nullptr && juce::File (stateFile).replaceWithText (juce::String::fromUTF8 (text));
            lilv_free (text);
        }
        else
        {
            // A state folder, as jalv and Ardour keep one: manifest.ttl and state.ttl.
            written = lilv_state_save (world.get(), &urids.mapData, &urids.unmapData, state, nullptr, stateFile.c_str(),
                                       "state.ttl")
                      == 0;
        }
        lilv_state_free (state);
        if (! written)
            return fail ("cannot write the state to " + stateFile);
    }
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    outputFile.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (outputFile);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) audioOutputs, 32, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write " + outputFile.getFullPathName().toStdString());
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (output, 0, length))
        return fail ("writing " + outputFile.getFullPathName().toStdString() + " failed");
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto usage = [] {
        std::cerr << "Usage: sibilo_lv2_offline_host PLUGIN_URI INPUT.wav OUTPUT.wav [--block N]"
                     " [--transport plain|compensated] [--set ID=VALUE]... [--save-state FILE]"
                     " [--load-state FILE] [--options standard|wide|none] [--report FILE]\n";
        return 2;
    };
    if (argc < 4)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto path = [&] (const std::string& name) { return cwd.getChildFile (name).getFullPathName().toStdString(); };
    HostOptions options;
    for (int i = 4; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--block")
            options.blockSize = std::atoi (value.c_str());
        else if (option == "--save-state")
            options.stateFile = path (value);
        else if (option == "--load-state")
            options.loadStateFile = path (value);
        else if (option == "--report")
            options.reportFile = path (value);
        else if (option == "--options" && (value == "standard" || value == "wide" || value == "none"))
            options.blockLengths = value == "wide"   ? BlockLengthOptions::wide
                                   : value == "none" ? BlockLengthOptions::none
                                                     : BlockLengthOptions::standard;
        else if (option == "--transport" && (value == "plain" || value == "compensated"))
            options.compensated = value == "compensated";
        else if (option == "--set" && value.find ('=') != std::string::npos)
        {
            const auto equals = value.find ('=');
            options.settings.push_back ({ value.substr (0, equals), std::stof (value.substr (equals + 1)) });
        }
        else
            return usage();
    }
    if ((argc - 4) % 2 != 0)
        return usage();
    if (options.blockSize < 1 || options.blockSize > 65536)
        return fail ("the block size must be 1 to 65536");

    return run (argv[1], cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]), options);
}
