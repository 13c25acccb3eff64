// The built VST3 module as a host meets it through the SDK's interfaces alone, without
// the framework's hosting in between: its factory, its component and the edit
// controller, connected as hosts connect them.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Limits the JUCE header to the SDK's declarations; without it the header would also pull in SDK
// source files, whose definitions belong to the JUCE module already built elsewhere.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "engine/settings/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <map>
#include <string>

namespace
{
using namespace Steinberg;

// Starts at -1 with no output, so a result that was never filled in cannot pass for exit code 0.
struct ProgramRunResult
{
    int exitCode = -1;
    juce::String output;
};

// The module's binary inside the bundle.
std::string moduleBinary()
{
    // The binary's name follows the bundle's: for Name.vst3 and an architecture of x86_64 the path
    // is Name.vst3/Contents/x86_64-linux/Name.so.
    const juce::File bundle (SIBILO_VST3_PATH);
    return bundle.getChildFile ("Contents")
        .getChildFile (juce::String (SIBILO_VST3_ARCHITECTURE) + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so")
        .getFullPathName()
        .toStdString();
}

// The module loaded, its component and controller made and connected; released in reverse.
class ConnectedModule
{
public:
    // Each step needs the one before it, so the first failure returns early and leaves the later
    // pointers null. The destructor tests each of them, and ready() tells the test whether the
    // last step was reached.
    ConnectedModule()
    {
        // RTLD_NOW makes an unresolved symbol fail here rather than at some later call, and
        // RTLD_LOCAL keeps the module's symbols from being used to resolve those of libraries
        // loaded later.
        library = dlopen (moduleBinary().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (library, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (library))
            return;
        // Set only once ModuleEntry has returned true, so that the destructor calls ModuleExit
        // just for an entry that succeeded.
        entered = true;
        factory = getFactory();
        if (factory == nullptr)
            return;

        // The component and the controller are separate classes in the factory, told apart by
        // category. Should a category occur twice, the last class listed is the one kept.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                std::memcpy (componentId, info.cid, sizeof (TUID));
            else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                std::memcpy (controllerId, info.cid, sizeof (TUID));
        }
        // Each instance arrives with a reference that this object owns and gives back in the
        // destructor.
        factory->createInstance (componentId, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
        if (component == nullptr || controller == nullptr)
            return;
        component->initialize (nullptr);
        controller->initialize (nullptr);

        // A successful query adds a reference of its own, released apart from that of the
        // component or controller.
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            // Connected both ways, since each side can only send messages to the peer it was
            // given.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~ConnectedModule()
    {
        // The same condition as for connecting, so the points are disconnected only if they were
        // connected, and before either object is terminated.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            componentPoint->disconnect (controllerPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        // The factory's code lives in the library too, so it is released before ModuleExit, and
        // the library is closed only when nothing from it is left to call.
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
                exit();
        if (library != nullptr)
            dlclose (library);
    }

    // The connection points are the last thing the constructor obtains, so both being set means
    // that the library, factory, component and controller are there as well.
    bool ready() const { return controllerPoint != nullptr && componentPoint != nullptr; }

    // componentId also names the plug-in class when a preset is read or written. Both stay all
    // zero until the factory's list supplies them.
    TUID componentId {}, controllerId {};

    void* library = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// Reads the SDK's 16-bit characters as UTF-16 up to the terminating zero, which the array must
// therefore contain.
juce::String text (const Vst::String128 string)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (string)));
}

#ifdef SIBILO_RENDER_EXE
// Returns the exit code, or -1 with the output untouched if the program could not be started.
int runProgram (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return -1;
    // Read to the end before waiting: a child that fills the pipe while nobody reads it would
    // block and never finish.
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return (int) process.getExitCode();
}

// The size is the position reached by seeking to the end. The seek back to the start is needed
// because a stream that has just been written stands at its end, where nothing is left to read.
juce::MemoryBlock bytesOf (IBStream& stream)
{
    int64 size = 0;
    stream.seek (0, IBStream::kIBSeekEnd, &size);
    stream.seek (0, IBStream::kIBSeekSet, nullptr);
    juce::MemoryBlock bytes ((size_t) size);
    int32 read = 0;
    stream.read (bytes.getData(), (int32) size, &read);
    // Trimmed to what was really read, so a short read leaves no uninitialised bytes at the end.
    bytes.setSize ((size_t) read);
    return bytes;
}

// A parameter's normalised value for a plain one, as the parameter's range maps it.
double normalised (const sibilo::ParameterSpec& spec, double plain)
{
    // The range must not be empty. A value of 1 between 0 and 6 gives 1/6; only decimal parameters
    // are then bent by their skew, so a proportion of 0.25 with a skew of 0.5 becomes 0.5.
    const auto proportion = (plain - spec.minimum) / (spec.maximum - spec.minimum);
    return spec.kind == sibilo::ParameterKind::decimal ? std::pow (proportion, (double) spec.skew) : proportion;
}

class Vst3Presets : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the folder itself is made on the next line.
        folder = juce::File::createTempFile ("sibilo-vst3-presets");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override
    {
        // After a failure the folder stays, so the presets and audio of that run can be looked at.
        if (! HasFailure())
            folder.deleteRecursively();
    }

    ProgramRunResult render (const juce::StringArray& arguments)
    {
        juce::StringArray command { SIBILO_RENDER_EXE };
        command.addArray (arguments);
        ProgramRunResult result;
        result.exitCode = runProgram (command, result.output);
        return result;
    }

    juce::File folder;
};
#endif
} // namespace

// Hosts draw a parameter flagged kIsList as a menu of its items' texts: every choice
// parameter is one, with its items in order, and nothing else is.
TEST (HostVst3, ChoiceParametersAreListsOfTheirItems)
{
    ConnectedModule module;
    ASSERT_TRUE (module.ready()) << moduleBinary() << ": " << (dlerror() != nullptr ? dlerror() : "");

    const std::map<juce::String, juce::StringArray> lists {
        { "Carrier waveform",
          { "Pink noise", "Fixed-seed pink", "Sine", "Triangle", "Square", "Sawtooth", "Half sine (DC-free)" } },
        { "Processing mode", { "Filter bank (IIR)", "Spectral (FFT)" } },
        { "FFT resolution", { "128 Fast", "256 Balanced", "512 Fine", "1024", "2048", "4096" } },
        { "Legacy FFT size (ignored)", { "2048", "4096", "8192", "16384", "32768" } },
    };

    auto* controller = module.controller;
    ASSERT_EQ (controller->getParameterCount(), 145);
    int listsFound = 0;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        const auto title = text (info.title);
        const bool isList = (info.flags & Vst::ParameterInfo::kIsList) != 0;
        const auto expected = lists.find (title);
        // Checked in both directions: a listed title without the flag fails, and so does a flagged
        // parameter missing from the table above.
        EXPECT_EQ (isList, expected != lists.end()) << title;
        if (! isList || expected == lists.end())
            continue;

        ++listsFound;
        // stepCount counts the steps between items, so seven waveforms have a stepCount of 6.
        ASSERT_EQ (info.stepCount + 1, expected->second.size()) << title;
        for (int32 item = 0; item <= info.stepCount; ++item)
        {
            Vst::String128 itemText {};
            // Items are spread evenly over 0 to 1: item 3 of the seven waveforms is asked for as
            // 3/6 = 0.5 and must read "Triangle".
            ASSERT_EQ (controller->getParamStringByValue (info.id, (double) item / info.stepCount, itemText),
                       kResultOk);
            EXPECT_EQ (text (itemText), expected->second[item]) << title << " item " << item;
        }
    }
    // Catches a list that is absent altogether, which the loop would never come across.
    EXPECT_EQ (listsFound, 4);
}

#ifdef SIBILO_RENDER_EXE
// A VST3 preset the renderer writes loads into the module as hosts load presets (the
// SDK's preset file reader hands its state to the component and the controller), and
// the controller then holds every value the renderer was given. The module's own preset
// of those settings, and its component state base64-encoded as Ardour keeps it in a
// session, render the same bytes as the renderer's own state.
TEST_F (Vst3Presets, PresetFromTheRendererRestoresEveryValueAndHostFormsRenderAlike)
{
    const std::map<std::string, double> settings { { "carrier", 1.0 }, { "bands", 37.0 }, { "start", 180.0 },
                                                   { "gain", -4.0 },   { "mode", 1.0 },   { "bandGain3", -12.5 } };
    juce::StringArray setArguments;
    for (const auto& [id, value] : settings)
        setArguments.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });

    const auto preset = folder.getChildFile ("renderer.vstpreset");
    auto saving = setArguments;
    saving.addArray ({ "-q", "--save-state", preset.getFullPathName() });
    const auto saved = render (saving);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    auto ownArguments = setArguments;
    ownArguments.addArray ({ "-q", "--save-state", folder.getChildFile ("own.state").getFullPathName() });
    ASSERT_EQ (render (ownArguments).exitCode, 0);

    ConnectedModule module;
    ASSERT_TRUE (module.ready());
    juce::MemoryBlock presetBytes;
    ASSERT_TRUE (preset.loadFileAsData (presetBytes));
    {
        // The stream reads straight from presetBytes, which has to outlive it.
        MemoryStream stream (presetBytes.getData(), (TSize) presetBytes.getSize());
        ASSERT_TRUE (Vst::PresetFile::loadPreset (&stream, FUID::fromTUID (module.componentId), module.component,
                                                  module.controller));
    }

    // Controller parameters are matched to the table by title, so names must be unique there; a
    // repeated one would replace the earlier entry.
    std::map<juce::String, const sibilo::ParameterSpec*> byName;
    for (const auto& spec : sibilo::parameterTable())
        byName[spec.name] = &spec;
    int compared = 0;
    for (int32 i = 0; i < module.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        module.controller->getParameterInfo (i, info);
        const auto found = byName.find (text (info.title));
        if (found == byName.end())
            continue; // the wrapper's program parameter
        const auto& spec = *found->second;
        const auto setting = settings.find (spec.id);
        // Parameters that were not set must hold their defaults, so a preset that disturbs others
        // is caught too.
        const auto expected = normalised (spec, setting != settings.end() ? setting->second : spec.defaultValue);
        EXPECT_NEAR (module.controller->getParamNormalized (info.id), expected, 1.0e-6) << spec.id;
        ++compared;
    }
    // Unmatched titles are skipped above, so this count is what proves that no table entry was
    // missed.
    EXPECT_EQ (compared, (int) sibilo::parameterTable().size());

    // The forms a host makes of the same settings.
    {
        MemoryStream stream;
        ASSERT_TRUE (Vst::PresetFile::savePreset (&stream, FUID::fromTUID (module.componentId), module.component,
                                                  module.controller));
        const auto bytes = bytesOf (stream);
        ASSERT_TRUE (folder.getChildFile ("host.vstpreset").replaceWithData (bytes.getData(), bytes.getSize()));
    }
    {
        MemoryStream stream;
        // The bare component state, without the preset file's container around it.
        ASSERT_EQ (module.component->getState (&stream), kResultOk);
        const auto bytes = bytesOf (stream);
        ASSERT_TRUE (folder.getChildFile ("session-chunk.txt")
                         .replaceWithText (juce::Base64::toBase64 (bytes.getData(), bytes.getSize())));
    }

    juce::AudioBuffer<float> input (2, 24000);
    // The fixed seed gives the same half second of input on every run: a sine of 0.3, twice as
    // fast in the second channel, with noise of at most 0.025 either way.
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (
                ch, i, 0.3f * std::sin (0.01f * (float) i * (float) (ch + 1)) + 0.05f * (random.nextFloat() - 0.5f));
    {
        const auto inputFile = folder.getChildFile ("in.wav");
        auto stream = std::make_unique<juce::FileOutputStream> (inputFile);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created, so the unique_ptr must let go or
        // the stream would be deleted twice. The writer's end of scope then completes the file
        // before any render reads it.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()));
    }

    const auto renderWith = [&] (const juce::String& state, const juce::String& output) {
        return render ({ folder.getChildFile ("in.wav").getFullPathName(),
                         folder.getChildFile (output).getFullPathName(), "--float", "--no-record", "--state",
                         folder.getChildFile (state).getFullPathName() });
    };
    // Rendered once from the renderer's own state; each other form overwrites form.wav and is
    // compared with this file byte for byte.
    const auto reference = renderWith ("own.state", "own.wav");
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    for (const auto* state : { "renderer.vstpreset", "host.vstpreset", "session-chunk.txt" })
    {
        SCOPED_TRACE (state);
        const auto run = renderWith (state, "form.wav");
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (folder.getChildFile ("form.wav").hasIdenticalContentTo (folder.getChildFile ("own.wav")));
    }
}
#endif
