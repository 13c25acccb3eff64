// The built LV2 bundle in a host that is not JUCE's: lilv finds it on LV2_PATH,
// reads its Turtle and runs its binary the way LV2 hosts do.

#include "support/RenderTestSupport.h"

#include "engine/settings/ParameterTable.h"

#include <cmath>
#include <cstdlib>
#include <map>

using namespace sibilo::rendertest;

namespace
{
class Host : public ScratchFolderTest
{
};
} // namespace

// One second of sound, then two of silence: the plug-in must answer the sound, stay
// finite, and be exactly silent once the silence has lasted a while.
TEST_F (Host, Lv2InLilvHostProcessesSoundAndFallsSilent)
{
    constexpr double rate = 48000.0;
    constexpr int second = 48000;
    writeAudio (file ("in.wav"), loudThenSilent (2, second, 3 * second, rate), rate, true);

    setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);
    const auto run = runProgram (
        { SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto out = readAudio (file ("out.wav"));
    ASSERT_TRUE (out.valid);
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    ASSERT_EQ (out.samples.getNumSamples(), 3 * second);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3 * second; ++i)
            ASSERT_TRUE (std::isfinite (out.samples.getSample (ch, i))) << ch << " " << i;

    EXPECT_GT (rms (out.samples, second / 10, second), 0.01) << "silent where the input is loud";
    EXPECT_EQ (out.samples.getMagnitude (2 * second, second), 0.0f) << "not silent after a second of silence";
}

// The same processor behind the LV2 binary and sibilo-render: with the reproducible
// carrier and the parameters sent as patch:Set messages, the bundle's output is the
// renderer's sample for sample, later by the latency its latency port reports.
TEST_F (Host, Lv2InLilvHostMatchesTheRenderer)
{
    constexpr double rate = 48000.0;
    constexpr int second = 48000;
    writeAudio (file ("in.wav"), busySignal (2, second, rate), rate, true);
    setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);

    const juce::StringArray settings[] = { { "carrier=1", "bands=32" }, { "carrier=1", "mode=1" } };
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.joinIntoString (" "));
        juce::StringArray hostCommand { SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(),
                                        file ("lv2.wav").getFullPathName() };
        juce::StringArray renderArguments { file ("in.wav").getFullPathName(), file ("render.wav").getFullPathName(),
                                            "--float" };
        for (const auto& setting : s)
        {
            hostCommand.addArray ({ "--set", setting });
            renderArguments.addArray ({ "--set", setting });
        }

        const auto hosted = runProgram (hostCommand);
        ASSERT_EQ (hosted.exitCode, 0) << hosted.output;
        const auto rendered = runRender (renderArguments);
        ASSERT_EQ (rendered.exitCode, 0) << rendered.output;

        const int latency = hosted.output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
        EXPECT_EQ (latency, rendered.output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue());

        const auto lv2 = readAudio (file ("lv2.wav"));
        const auto render = readAudio (file ("render.wav"));
        ASSERT_EQ (lv2.samples.getNumSamples(), second);
        ASSERT_EQ (render.samples.getNumSamples(), second);
        EXPECT_GT (rms (render.samples, 0, second), 1.0e-3);

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i + latency < second; ++i)
                mismatches += lv2.samples.getSample (ch, i + latency) != render.samples.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (mismatches, 0);
    }
}

// The lilv host in the role of a DAW that compensates latency (it reads the input
// ahead by the latency and plays from position 0): with "Fixed-seed pink" its bounce
// equals sibilo-render --transport compensated bit for bit at every latency, and the
// plain transport equals it only where there is no latency.
TEST_F (Host, Lv2AsACompensatingDawEqualsTheCompensatedRenderAtAnyLatency)
{
    constexpr double rate = 48000.0;
    constexpr int second = 48000;
    writeAudio (file ("in.wav"), busySignal (2, second, rate), rate, true);
    setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);

    struct Case
    {
        juce::StringArray settings;
        bool latent;
    };
    const Case cases[] = {
        { { "carrier=1" }, false },
        { { "carrier=1", "mode=1", "fftFrame=2" }, true },
        { { "carrier=1", "mode=1", "fftFrame=5", "bands=64" }, true },
        { { "carrier=1", "sampleRate=22050" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        juce::StringArray daw {
            SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(), file ("daw.wav").getFullPathName(),
            "--transport",       "compensated"
        };
        juce::StringArray compensated { file ("in.wav").getFullPathName(), file ("compensated.wav").getFullPathName(),
                                        "--float", "--transport", "compensated" };
        juce::StringArray plain { file ("in.wav").getFullPathName(), file ("plain.wav").getFullPathName(), "--float" };
        for (const auto& setting : c.settings)
            for (auto* command : { &daw, &compensated, &plain })
                command->addArray ({ "--set", setting });

        const auto hosted = runProgram (daw);
        ASSERT_EQ (hosted.exitCode, 0) << hosted.output;
        const int latency = hosted.output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
        EXPECT_EQ (latency > 0, c.latent) << hosted.output;
        for (const auto& arguments : { compensated, plain })
        {
            const auto run = runRender (arguments);
            ASSERT_EQ (run.exitCode, 0) << run.output;
        }

        const auto bounce = readAudio (file ("daw.wav"));
        ASSERT_EQ (bounce.samples.getNumSamples(), second);
        EXPECT_GT (rms (bounce.samples, 0, second), 1.0e-3);
        const auto mismatches = [&] (const char* name) {
            const auto render = readAudio (file (name));
            int count = render.samples.getNumSamples() == second ? 0 : second;
            for (int ch = 0; ch < 2 && count == 0; ++ch)
                for (int i = 0; i < second; ++i)
                    count += render.samples.getSample (ch, i) != bounce.samples.getSample (ch, i) ? 1 : 0;
            return count;
        };
        EXPECT_EQ (mismatches ("compensated.wav"), 0);
        if (c.latent)
            EXPECT_GT (mismatches ("plain.wav"), 0) << "the plain transport lays the noise out like the DAW";
        else
            EXPECT_EQ (mismatches ("plain.wav"), 0);
    }
}

// Hosts give the block lengths in different ways: 4-byte atom:Int values, 8-byte ones of
// -1 (Audacity 3.2), or no options at all. The plug-in runs with each and gives the
// same output.
TEST_F (Host, Lv2RunsWithTheBlockLengthsEveryHostGives)
{
    constexpr double rate = 48000.0;
    constexpr int second = 48000;
    writeAudio (file ("in.wav"), busySignal (2, second, rate), rate, true);
    setenv ("LV2_PATH", SIBILO_LV2_DIR, 1);

    for (const juce::String options : { "standard", "wide", "none" })
    {
        SCOPED_TRACE (options.toStdString());
        const auto run = runProgram ({ SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(),
                                       file (options + ".wav").getFullPathName(), "--options", options, "--set",
                                       "carrier=1", "--set", "mode=1" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    EXPECT_GT (rms (readAudio (file ("standard.wav")).samples, 0, second), 1.0e-3);
    EXPECT_TRUE (file ("wide.wav").hasIdenticalContentTo (file ("standard.wav")));
    EXPECT_TRUE (file ("none.wav").hasIdenticalContentTo (file ("standard.wav")));
}

// What a host that shows the plug-in's properties learns from it: every value after the
// first block without asking, every value again when it sends a patch:Get, the values it
// set itself among them; and the class lilv files the plug-in under, with the system's
// LV2 schemas loaded as in a host.
TEST_F (Host, Lv2TellsTheHostEveryValueAndItsClass)
{
    constexpr double rate = 48000.0;
    writeAudio (file ("in.wav"), busySignal (2, 4800, rate), rate, true);
    setenv ("LV2_PATH", (juce::String (SIBILO_LV2_DIR) + ":/usr/lib/lv2").toRawUTF8(), 1);

    const auto run = runProgram ({ SIBILO_LV2_HOST_EXE, SIBILO_LV2_URI, file ("in.wav").getFullPathName(),
                                   file ("out.wav").getFullPathName(), "--set", "bands=64", "--set", "gain=-6", "--set",
                                   "carrier=4", "--report", file ("report.txt").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::StringArray::fromLines (file ("report.txt").loadFileAsString());

    EXPECT_TRUE (report.contains ("class http://lv2plug.in/ns/lv2core#SpectralPlugin")) << report.joinIntoString ("\n");
    const auto& table = sibilo::parameterTable();
    EXPECT_TRUE (report.contains ("sent after the first block " + juce::String ((int) table.size())));

    std::map<juce::String, double> values;
    for (const auto& line : report)
        if (line.startsWith ("value "))
            values[line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false)] =
                line.fromLastOccurrenceOf (" ", false, false).getDoubleValue();
    ASSERT_EQ (values.size(), table.size());

    const std::map<juce::String, double> set { { "bands", 64.0 }, { "gain", -6.0 }, { "carrier", 4.0 } };
    for (const auto& spec : table)
    {
        const auto it = set.find (spec.id);
        const auto expected = it != set.end() ? it->second : spec.defaultValue;
        EXPECT_NEAR (values[spec.id], expected, 1.0e-4 * std::max (1.0, std::abs (expected))) << spec.id;
    }
}
