// The renderer reads the settings hosts save, in each form they save them, and writes
// presets the hosts load.

#include "support/RenderTestSupport.h"

#include "engine/settings/ParameterTable.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

using namespace sibilo::rendertest;

namespace
{
class StateForms : public ScratchFolderTest
{
protected:
    // Settings far from the defaults, with the reproducible carrier so renders compare.
    const juce::StringArray settings { "carrier=1", "bands=37", "start=180", "gain=-4", "outputWidth=150", "mode=1" };

    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        writeAudio (file ("in.wav"), busySignal (2, 24000, 48000.0), 48000.0, true);
        setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);
    }

    ProgramRun renderWithState (const juce::File& state, const juce::String& output)
    {
        return runRender ({ file ("in.wav").getFullPathName(), file (output).getFullPathName(), "--float",
                            "--no-record", "--state", state.getFullPathName() });
    }

    // The renderer saves the settings in the form the name asks for.
    void saveWithRenderer (const juce::String& name)
    {
        juce::StringArray arguments { "-q", "--save-state", file (name).getFullPathName() };
        for (const auto& setting : settings)
            arguments.addArray ({ "--set", setting });
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    // The LV2 bundle in the tests' lilv host, given the settings as patch:Set messages,
    // saves its state as a host does (a state.ttl, or a folder with its manifest).
    void saveWithLv2Host (const juce::String& name)
    {
        juce::StringArray command { SIBILO_LV2_HOST_EXE,
                                    SIBILO_LV2_URI,
                                    file ("in.wav").getFullPathName(),
                                    file ("lv2.wav").getFullPathName(),
                                    "--save-state",
                                    file (name).getFullPathName() };
        for (const auto& setting : settings)
            command.addArray ({ "--set", setting });
        const auto run = runProgram (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    // What a value is after loading the named state, as the renderer lists it.
    std::map<std::string, juce::String> listedValues (const juce::StringArray& arguments)
    {
        auto command = arguments;
        command.add ("--list");
        const auto run = runRender (command);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        std::map<std::string, juce::String> values;
        std::istringstream lines (run.output.toStdString());
        for (std::string line; std::getline (lines, line);)
        {
            std::istringstream words (line);
            std::string index, id, value;
            if (words >> index >> id >> value && index.find_first_not_of ("0123456789") == std::string::npos)
                values[id] = value;
        }
        return values;
    }
};
} // namespace

// The plug-in's own block, the VST3 component state base64-encoded as Ardour keeps it in
// a session, a VST3 preset, an LV2 state file and folder (as lilv writes them for jalv
// and Ardour) and the LV2 preset bundle the renderer writes: each renders the same bytes.
TEST_F (StateForms, EveryFormHostsSaveRendersLikeThePluginsOwnBlock)
{
    saveWithRenderer ("own.state");
    saveWithRenderer ("preset.vstpreset");
    saveWithRenderer ("preset.lv2");
    saveWithLv2Host ("state.ttl");
    saveWithLv2Host ("state-folder");
    ASSERT_FALSE (HasFatalFailure());

    // The component state as the VST3 wrapper writes it (the block, then an empty private
    // section), base64-encoded with line breaks, as hosts store it in a project file.
    juce::MemoryBlock own;
    ASSERT_TRUE (file ("own.state").loadFileAsData (own));
    juce::MemoryOutputStream component;
    component.write (own.getData(), own.getSize());
    component.writeInt64 (0);
    component.writeInt64 (0);
    component << "JUCEPrivateData";
    auto chunk = juce::Base64::toBase64 (component.getData(), component.getDataSize());
    for (int i = 76; i < chunk.length(); i += 77)
        chunk = chunk.substring (0, i) + "\n" + chunk.substring (i);
    ASSERT_TRUE (file ("ardour-chunk.txt").replaceWithText (chunk));

    const auto reference = renderWithState (file ("own.state"), "own.wav");
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    ASSERT_GT (rms (readAudio (file ("own.wav")).samples, 0, 24000), 1.0e-3);

    for (const auto* name : { "ardour-chunk.txt", "preset.vstpreset", "preset.lv2", "state.ttl", "state-folder" })
    {
        SCOPED_TRACE (name);
        const auto run = renderWithState (file (name), "form.wav");
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (file ("form.wav").hasIdenticalContentTo (file ("own.wav")));
    }
}

// What is not a state of this plug-in is refused with the reason, and nothing is written.
TEST_F (StateForms, AnythingElseIsRefusedWithTheReason)
{
    saveWithRenderer ("ours.vstpreset");
    ASSERT_FALSE (HasFatalFailure());
    juce::MemoryBlock preset;
    ASSERT_TRUE (file ("ours.vstpreset").loadFileAsData (preset));
    static_cast<char*> (preset.getData())[8] ^= 1; // another class ID
    ASSERT_TRUE (file ("theirs.vstpreset").replaceWithData (preset.getData(), preset.getSize()));
    static_cast<char*> (preset.getData())[8] ^= 1;
    preset.setSize (preset.getSize() - 30); // the chunk list cut off
    ASSERT_TRUE (file ("cut.vstpreset").replaceWithData (preset.getData(), preset.getSize()));

    ASSERT_TRUE (file ("empty-folder").createDirectory());
    ASSERT_TRUE (file ("other-bundle").createDirectory());
    ASSERT_TRUE (file ("other-bundle/manifest.ttl")
                     .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<urn:other> a lv2:Plugin .\n"));
    ASSERT_TRUE (file ("words.txt").replaceWithText ("these are not the settings you are looking for\n"));
    ASSERT_TRUE (file ("not-ours.b64").replaceWithText (juce::Base64::toBase64 ("a different plug-in's chunk")));

    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        { "theirs.vstpreset", "is a VST3 preset of another plug-in" },
        { "cut.vstpreset", "is a damaged VST3 preset" },
        { "empty-folder", "without LV2 state or preset files" },
        { "other-bundle", "holds no state of the plug-in" },
        { "words.txt", "is not a saved Vestral Sibilo state" },
        { "not-ours.b64", "is not a saved Vestral Sibilo state" },
        { "missing.state", "cannot read the state file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = renderWithState (file (c.name), "out.wav");
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (c.reason)) << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

// The LV2 preset bundle the renderer writes loads in an LV2 host (lilv restores it into
// the running plug-in) with every value, as the plug-in then tells the host.
TEST_F (StateForms, Lv2PresetWrittenByTheRendererRestoresEveryValueInAHost)
{
    saveWithRenderer ("my preset.lv2");
    ASSERT_FALSE (HasFatalFailure());
    const auto bundle = file ("my preset.lv2");
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile());
    ASSERT_TRUE (bundle.getChildFile ("mypreset.ttl").existsAsFile());

    const auto run = runProgram ({ SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(),
                                   file ("out.wav").getFullPathName(), "--load-state",
                                   bundle.getChildFile ("mypreset.ttl").getFullPathName(), "--report",
                                   file ("report.txt").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto expected = listedValues ({ "--state", bundle.getFullPathName() });
    ASSERT_EQ (expected.size(), sibilo::parameterTable().size());
    EXPECT_EQ (expected.at ("bands"), "37");

    int compared = 0;
    std::istringstream report (file ("report.txt").loadFileAsString().toStdString());
    for (std::string line; std::getline (report, line);)
    {
        std::istringstream words (line);
        std::string kind, id;
        double value = 0.0;
        if (! (words >> kind >> id >> value) || kind != "value")
            continue;
        ++compared;
        EXPECT_NEAR (value, std::stod (expected.at (id).toStdString()), 1.0e-4 * std::max (1.0, std::abs (value)))
            << id;
    }
    EXPECT_EQ (compared, (int) sibilo::parameterTable().size());
}
