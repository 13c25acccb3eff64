// sibilo-render as its users run it: a separate process, files in and out.

#include "support/RenderTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

using namespace sibilo::rendertest;

namespace
{
// This is a number of samples, and lasts one second at 48000 Hz.
constexpr int oneSecond = 48000;

// Tests that only need files go through render, which silences the summary. Those that read the
// printed text or pass no audio call runRender directly.
class Render : public ScratchFolderTest
{
protected:
    // Writes a busy one-second input and returns its path.
    juce::String makeInput (int channels = 2, const juce::String& name = "in.wav", bool floatSamples = false)
    {
        writeAudio (file (name), busySignal (channels, oneSecond, rate), rate, floatSamples);
        return file (name).getFullPathName();
    }

    // The input is a full path, as makeInput returns it, while the output is a bare name placed in
    // the scratch folder.
    ProgramRun render (const juce::String& input, const juce::String& output, const juce::StringArray& options)
    {
        juce::StringArray arguments { input, file (output).getFullPathName(), "--quiet" };
        arguments.addArray (options);
        return runRender (arguments);
    }
};

// Every "id=value" entry becomes two words, so { "mode=1", "fftFrame=2" } gives --set mode=1 --set
// fftFrame=2.
juce::StringArray settingsArguments (const juce::StringArray& settings)
{
    juce::StringArray arguments;
    for (const auto& s : settings)
        arguments.addArray ({ "--set", s });
    return arguments;
}

// The "latency N samples compensated" figure of the summary line.
int reportedLatency (const juce::String& summary)
{
    // If the phrase is absent the remaining text is empty and parses as 0, so a summary without it
    // counts as no latency.
    return summary.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
}
} // namespace

// The two runs are separate processes, so no generator state can carry over from one to the other.
// The level check rules out two silent files passing as equal.
TEST_F (Render, FixedSeedPinkIsByteIdenticalAcrossRuns)
{
    const auto input = makeInput();
    for (const char* name : { "a.wav", "b.wav" })
        ASSERT_EQ (render (input, name, { "--set", "carrier=1" }).exitCode, 0);

    EXPECT_TRUE (file ("a.wav").hasIdenticalContentTo (file ("b.wav")));
    const auto out = readAudio (file ("a.wav"));
    EXPECT_GT (rms (out.samples, 0, oneSecond), 1.0e-3) << "identical because silent";
}

// This is the counterpart of the fixed-seed test: with the same input and settings, the carrier
// alone has to make the files differ.
TEST_F (Render, PinkNoiseDiffersBetweenRuns)
{
    const auto input = makeInput();
    for (const char* name : { "a.wav", "b.wav" })
        ASSERT_EQ (render (input, name, { "--set", "carrier=Pink noise" }).exitCode, 0);

    EXPECT_FALSE (file ("a.wav").hasIdenticalContentTo (file ("b.wav")));
}

TEST_F (Render, BlockSizeDoesNotChangeTheOutput)
{
    const auto input = makeInput();
    // The three settings cover the defaults, a lower internal sample rate and the spectral mode,
    // each of which has to be independent of how the host cuts the audio into blocks.
    const juce::StringArray settings[] = { {}, { "sampleRate=22050" }, { "mode=1" } };

    for (const auto& s : settings)
    {
        auto options = settingsArguments (s);
        // The fixed-seed carrier is needed here, because plain pink noise would differ between
        // runs whatever the block size.
        options.addArray ({ "--set", "carrier=1" });
        for (const char* block : { "512", "64", "4096" })
        {
            // The copy keeps --block from piling up in the options from one size to the next.
            auto withBlock = options;
            withBlock.addArray ({ "--block", block });
            ASSERT_EQ (render (input, "block" + juce::String (block) + ".wav", withBlock).exitCode, 0);
        }
        // The 512 render is the reference for both comparisons, so 64 and 4096 are also shown to
        // equal each other.
        EXPECT_TRUE (file ("block64.wav").hasIdenticalContentTo (file ("block512.wav"))) << s.joinIntoString (" ");
        EXPECT_TRUE (file ("block4096.wav").hasIdenticalContentTo (file ("block512.wav"))) << s.joinIntoString (" ");
    }
}

// With the plug-in bypassed the output is the input delayed by the reported latency;
// the renderer's compensation must take exactly that delay back out, at every setting
// that makes the plug-in latent, and keep the full length.
TEST_F (Render, BypassedOutputIsTheInputSampleForSample)
{
    // The latent flag says whether the summary must report a latency above zero, which proves that
    // a case really exercises the compensation.
    struct Case
    {
        const char* label;
        juce::StringArray settings;
        int channels;
        bool floatSamples;
        bool latent;
    };
    // An internal rate of 47999 Hz is just one below the host's and must still count as latent.
    // The defaults report none, so they check the path where nothing is dropped.
    const Case cases[] = {
        { "defaults, stereo", {}, 2, false, false },
        { "defaults, mono to stereo", {}, 1, false, false },
        { "internal 8000 Hz", { "sampleRate=8000" }, 2, false, true },
        { "internal 22050 Hz", { "sampleRate=22050" }, 2, false, true },
        { "internal 47999 Hz", { "sampleRate=47999" }, 2, false, true },
        { "spectral, 512 Fine", { "mode=1", "fftFrame=2" }, 2, false, true },
        { "spectral, 4096", { "mode=1", "fftFrame=5" }, 2, false, true },
        { "spectral, 4096, float", { "mode=1", "fftFrame=5" }, 2, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto input = makeInput (c.channels, "in.wav", c.floatSamples);
        auto options = settingsArguments (c.settings);
        options.addArray ({ "--set", "bypass=1" });
        // Float input needs float output, or rounding to 24 bits would break the exact comparison.
        if (c.floatSamples)
            options.add ("--float");

        // Not --quiet: the summary names the latency that was compensated.
        juce::StringArray arguments { input, file ("out.wav").getFullPathName() };
        arguments.addArray (options);
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (reportedLatency (run.output) > 0, c.latent) << run.output;

        // The input is read back from disk instead of using the generated signal, so any rounding
        // from writing it is present on both sides.
        const auto in = readAudio (file ("in.wav"));
        const auto out = readAudio (file ("out.wav"));
        ASSERT_TRUE (out.valid);
        // The output is stereo even for a mono input.
        ASSERT_EQ (out.samples.getNumChannels(), 2);
        ASSERT_EQ (out.samples.getNumSamples(), oneSecond);

        for (int ch = 0; ch < 2; ++ch)
        {
            // A mono input has to appear in both output channels, so each is compared with input
            // channel 0.
            const int source = c.channels == 1 ? 0 : ch;
            // The counter goes up only on a mismatch, and its old value is 0 just once, so first
            // keeps the earliest position. Mismatches at samples 5 and 9 give a count of 2 and a
            // first of 5.
            int mismatches = 0, first = -1;
            for (int i = 0; i < oneSecond; ++i)
                if (out.samples.getSample (ch, i) != in.samples.getSample (source, i) && mismatches++ == 0)
                    first = i;
            EXPECT_EQ (mismatches, 0) << "channel " << ch << ", first at sample " << first;
        }
    }
}

// With the vocoder working, an impulse must not come out before it went in (too
// much dropped) nor noticeably after (too little): only the band filters' own delay.
TEST_F (Render, ImpulseComesOutWhereItWentIn)
{
    // The impulse sits in the middle of the file, leaving room to see output that comes too early
    // as well as too late.
    constexpr int at = 24000;
    juce::AudioBuffer<float> impulse (1, oneSecond);
    impulse.clear();
    impulse.setSample (0, at, 0.5f);
    writeAudio (file ("impulse.wav"), impulse, rate);

    const auto run = render (file ("impulse.wav").getFullPathName(), "out.wav", { "--set", "carrier=1", "--float" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto out = readAudio (file ("out.wav"));
    ASSERT_EQ (out.samples.getNumSamples(), oneSecond);

    // This is the largest absolute value over both channels. It must be above zero, or the
    // threshold taken from it below would mean nothing.
    const float peak = out.samples.getMagnitude (0, oneSecond);
    ASSERT_GT (peak, 0.0f);
    // Returns the first sample at which either channel exceeds the threshold, or the file length
    // if none does, so a missing impulse fails the upper bound below.
    const auto firstAbove = [&] (float threshold) {
        for (int i = 0; i < oneSecond; ++i)
            if (std::max (std::abs (out.samples.getSample (0, i)), std::abs (out.samples.getSample (1, i))) > threshold)
                return i;
        return oneSecond;
    };

    // With a threshold of zero, a single non-zero sample before the impulse is enough to fail.
    EXPECT_GE (firstAbove (0.0f), at);
    // The late limit uses 1 % of the peak, so a faint onset does not count as arrival. 240 samples
    // are 5 ms at 48000 Hz.
    EXPECT_LT (firstAbove (0.01f * peak), at + 240) << "more than 5 ms late";
}

// All the files a case needs are made first, so the folder listing can stay the same across every
// refused run.
TEST_F (Render, RefusalsExitWithTwoSayWhyAndWriteNothing)
{
    makeInput();
    writeAudio (file ("three.wav"), busySignal (3, 4800, rate), rate);
    file ("garbage.wav").replaceWithText ("RIFF but not really a wave file");
    file ("garbage.state").replaceWithText ("not a state");
    // The link is created at link.wav and points to in.wav. Rendering to it would overwrite the
    // input under another name.
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link.wav"), true));

    const auto in = file ("in.wav").getFullPathName();
    const auto out = file ("out.wav").getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* reason;
    };
    // The two "is the input" cases name the input by a different spelling and through a link, so
    // comparing path texts is not enough to catch them. For values out of range the message has to
    // tell the user what is allowed: the limits for gain, the list of choices for carrier.
    const Case cases[] = {
        { { file ("three.wav").getFullPathName(), out }, "3 channels" },
        { { file ("garbage.wav").getFullPathName(), out }, "cannot read" },
        { { in, folder.getFullPathName() + "/./in.wav" }, "is the input" },
        { { in, file ("link.wav").getFullPathName() }, "is the input" },
        { { in, out, "--set", "nosuch=1" }, "nosuch" },
        { { in, out, "--set", "gain=loud" }, "\"loud\" is not a number" },
        { { in, out, "--set", "gain=20" }, "-36.0 to 12.0" },
        { { in, out, "--set", "carrier=9" }, "6 \"Half sine (DC-free)\"" },
        { { in, file ("out.flac").getFullPathName(), "--float" }, "FLAC" },
        { { in, out, "--state", file ("garbage.state").getFullPathName() }, "not a saved" },
    };

    const auto before = folderListing();
    for (const auto& c : cases)
    {
        const auto run = runRender (c.arguments);
        EXPECT_EQ (run.exitCode, 2) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.reason)) << c.reason << " missing from: " << run.output;
        // The listing is compared after each run, so a leftover file is blamed on the case that
        // wrote it.
        EXPECT_EQ (folderListing(), before) << c.arguments.joinIntoString (" ");
    }
}

// One run saves its settings while rendering, a second loads only that state, and a third loads it
// and changes one value.
TEST_F (Render, SavedStateGivesTheSameOutputAsItsSettings)
{
    const auto input = makeInput();
    const juce::StringArray settings { "--set", "carrier=1", "--set", "bands=40",
                                       "--set", "gain=-9",   "--set", "sampleRate=22050" };
    // The saving options are added to a copy, so settings keeps only the --set words.
    auto saving = settings;
    saving.addArray ({ "--save-state", file ("saved.state").getFullPathName() });

    ASSERT_EQ (render (input, "set.wav", saving).exitCode, 0);
    ASSERT_EQ (render (input, "loaded.wav", { "--state", file ("saved.state").getFullPathName() }).exitCode, 0);
    // The state holds 40 bands and the option asks for 8. If the state were applied last, this
    // file would equal the first one.
    ASSERT_EQ (render (input, "changed.wav", { "--state", file ("saved.state").getFullPathName(), "--set", "bands=8" })
                   .exitCode,
               0);

    EXPECT_TRUE (file ("loaded.wav").hasIdenticalContentTo (file ("set.wav")));
    EXPECT_FALSE (file ("changed.wav").hasIdenticalContentTo (file ("set.wav"))) << "--set must apply after --state";
}

// Every way of writing a value reaches the same parameter state.
TEST_F (Render, SettingsAcceptIndexTextAndSwitchWords)
{
    // The first spelling in each group is the reference for the other two. Every group must choose
    // a value other than the default, because of the check against the default state below. In
    // "fftFrame=256" the number has to match the start of a choice's text, as the index of that
    // choice is 1.
    const juce::StringArray spellings[] = {
        { "carrier=Sine", "carrier=2", "carrier=sine" },
        { "fftFrame=256 Balanced", "fftFrame=256", "fftFrame=1" },
        { "mode=Spectral (FFT)", "mode=spectral", "mode=1" },
        { "bypass=on", "bypass=true", "bypass=1" },
        { "gain=-6", "gain=-6.0", "gain= -6 " },
    };

    // No audio files are named: saving a state works without rendering anything.
    ASSERT_EQ (runRender ({ "--save-state", file ("default.state").getFullPathName(), "-q" }).exitCode, 0);
    for (const auto& group : spellings)
    {
        for (int i = 0; i < group.size(); ++i)
        {
            // The names 0.state to 2.state are reused by every group, so the comparisons must stay
            // inside the loop.
            const auto state = file (juce::String (i) + ".state").getFullPathName();
            const auto run = runRender ({ "--set", group[i], "--save-state", state, "-q" });
            ASSERT_EQ (run.exitCode, 0) << group[i] << ": " << run.output;
        }
        // Without this check, a program that ignored the setting would pass, since all three
        // states would then equal the default and each other.
        EXPECT_FALSE (file ("0.state").hasIdenticalContentTo (file ("default.state"))) << group[0];
        EXPECT_TRUE (file ("1.state").hasIdenticalContentTo (file ("0.state"))) << group[1];
        EXPECT_TRUE (file ("2.state").hasIdenticalContentTo (file ("0.state"))) << group[2];
    }
}

// Each container in and out, mono and stereo, 24-bit and float, with and without a
// tail: bypassed, the output is the input (then silence) at the input's rate.
TEST_F (Render, ReadsAndWritesEveryFormat)
{
    struct Case
    {
        const char* input;
        int channels;
        double sampleRate;
        bool floatInput;
        const char* output;
        juce::StringArray options;
        // The tail in samples is the --tail time multiplied by the sample rate: 0.25 s at 48000 Hz
        // is 12000, and 0.1 s at 22050 Hz is 2205.
        int tailSamples;
    };
    const Case cases[] = {
        { "in.wav", 1, 44100.0, false, "out.aiff", {}, 0 },
        { "in.flac", 2, 48000.0, false, "out.flac", { "--tail", "0.25" }, 12000 },
        { "in.aif", 2, 96000.0, false, "out.aif", { "--float" }, 0 },
        { "in.wav", 2, 22050.0, true, "out.wav", { "--float", "--tail", "0.1" }, 2205 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output);
        // The cast applies before the division, so this is half a second in whole samples: 44100
        // Hz gives 22050.
        const int length = (int) c.sampleRate / 2;
        writeAudio (file (c.input), busySignal (c.channels, length, c.sampleRate), c.sampleRate, c.floatInput);
        auto options = c.options;
        options.addArray ({ "--set", "bypass=1" });
        const auto run = render (file (c.input).getFullPathName(), c.output, options);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto in = readAudio (file (c.input));
        const auto out = readAudio (file (c.output));
        // Samples are compared exactly below. That also works for 24-bit files, because a 32-bit
        // float holds every 24-bit integer value without rounding.
        ASSERT_TRUE (out.valid);
        EXPECT_EQ (out.sampleRate, c.sampleRate);
        ASSERT_EQ (out.samples.getNumChannels(), 2);
        ASSERT_EQ (out.samples.getNumSamples(), length + c.tailSamples);
        for (int ch = 0; ch < 2; ++ch)
        {
            const int source = c.channels == 1 ? 0 : ch;
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (out.samples.getSample (ch, i), in.samples.getSample (source, i)) << ch << " " << i;
        }
        // For a case without a tail the range is empty and its magnitude is 0, so the check needs
        // no condition.
        EXPECT_EQ (out.samples.getMagnitude (length, c.tailSamples), 0.0f);
        file (c.output).deleteFile();
    }
}

TEST_F (Render, DrawsBothSpectrogramsIntoOnePicture)
{
    const auto input = makeInput (1);
    ASSERT_EQ (render (input, "out.wav", { "--spectrogram", file ("picture.png").getFullPathName() }).exitCode, 0);

    const auto image = juce::ImageFileFormat::loadFrom (file ("picture.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 1100);
    // The height must exceed 600, which leaves more than 300 pixels for each of the two
    // spectrograms stacked in the picture.
    EXPECT_GT (image.getHeight(), 2 * 300);
}

// Saved numbers and scripts can refer to parameters by position, so a few fixed points across the
// list pin the order down to the last index, 144.
TEST_F (Render, ListsEveryParameterInHostOrder)
{
    const auto run = runRender ({ "--list" });
    ASSERT_EQ (run.exitCode, 0);

    juce::StringArray rows;
    // Trimming the end first keeps a final line break from adding an empty row to the count.
    rows.addLines (run.output.trimEnd());
    // The extra row is the heading, which is why parameter n is found at row n + 1 below.
    ASSERT_EQ (rows.size(), 1 + 145);
    const std::pair<int, const char*> expected[] = { { 0, "bands" },        { 8, "bypass" },
                                                     { 9, "bandGain1" },    { 73, "mode" },
                                                     { 76, "carrier" },     { 80, "carrierBandwidth" },
                                                     { 144, "bandGain128" } };
    for (const auto& [index, id] : expected)
    {
        // The row is split at whitespace without regard to quotes, and the column padding leaves
        // empty fields that must go before the first two can be read as index and id.
        auto fields = juce::StringArray::fromTokens (rows[1 + index], false);
        fields.removeEmptyStrings();
        EXPECT_EQ (fields[0], juce::String (index));
        EXPECT_EQ (fields[1], id);
    }
    // The carrier row must number its choices. Tests that pass carrier=1 rely on that index
    // meaning the fixed-seed noise.
    EXPECT_TRUE (rows[1 + 76].contains ("1 \"Fixed-seed pink\""));
}
