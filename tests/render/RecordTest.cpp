// The record beside every output, and rendering again from it.

#include "support/RenderTestSupport.h"

using namespace sibilo::rendertest;

namespace
{

// Each test renders in a scratch folder through runRender, then reads the record, which sits
// beside the output under the output's full name plus ".json".
class RenderRecord : public ScratchFolderTest
{
protected:
    // The input is stereo and frames long, so a test can derive the expected output length from
    // the number it passes here.
    juce::File makeInput (const juce::String& name, int frames)
    {
        writeAudio (file (name), busySignal (2, frames, rate), rate);
        return file (name);
    }
};

// A bad encoding fails the test without stopping it, because gtest's fatal ASSERT macros need a
// function returning void. The caller then gets whatever was decoded.
juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryBlock data;
    // With false the stream replaces the block's contents instead of appending to them.
    juce::MemoryOutputStream stream (data, false);
    EXPECT_TRUE (juce::Base64::convertFromBase64 (stream, text));
    // The stream allocates more than it has written, and flush trims the block to the real length.
    // Without it the returned block could carry stray bytes at its end, since the stream is still
    // alive when the return value is made.
    stream.flush();
    return data;
}
} // namespace

TEST_F (RenderRecord, SaysHowTheOutputWasMade)
{
    const auto input = makeInput ("in.wav", 48000);
    const auto output = file ("out.wav");
    // The words are kept in one list because the record must repeat them in the same order. There
    // is no quiet option, since the latency is read from the printed summary further down.
    const juce::StringArray arguments { input.getFullPathName(),
                                        output.getFullPathName(),
                                        "--set",
                                        "carrier=Sine",
                                        "--set",
                                        "sampleRate=22050",
                                        "--set",
                                        "bands=12",
                                        "--block",
                                        "256",
                                        "--tail",
                                        "0.1" };
    const auto run = runRender (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto record = readJson (file ("out.wav.json"));
    EXPECT_EQ (record["version"].toString(), SIBILO_VERSION_STRING);
    // An unreadable date parses to time zero, so anything above zero shows that the text is valid
    // ISO 8601.
    EXPECT_TRUE (juce::Time::fromISO8601 (record["date"].toString()).toMilliseconds() > 0) << record["date"].toString();
    // The recorded command starts with the bare program name, not with the path it was launched
    // from.
    juce::StringArray commandLine { "sibilo-render" };
    commandLine.addArray (arguments);
    juce::StringArray recordedCommand;
    for (const auto& word : *record["commandLine"].getArray())
        recordedCommand.add (word.toString());
    EXPECT_EQ (recordedCommand, commandLine);

    EXPECT_EQ (record["input"]["path"].toString(), input.getFullPathName());
    EXPECT_EQ (record["input"]["sha256"].toString(), systemSha256 (input));
    EXPECT_FALSE ((bool) record["input"]["damaged"]);
    EXPECT_EQ (record["output"]["sha256"].toString(), systemSha256 (output));
    // The tail of 0.1 s adds 4800 frames at 48000 Hz, giving 52800. The latency must not show up
    // in the length.
    EXPECT_EQ ((int) record["output"]["frames"], 48000 + 4800);
    EXPECT_EQ (record["output"]["sampleFormat"].toString(), "24-bit");

    const auto& render = record["render"];
    EXPECT_EQ ((double) render["hostSampleRate"], 48000.0);
    EXPECT_EQ ((double) render["internalSampleRate"], 22050.0);
    EXPECT_GT ((int) render["latencySamples"], 0);
    // The integer parse stops at the first character after the digits, so the record and the
    // printed summary have to agree on one figure.
    EXPECT_EQ ((int) render["latencySamples"],
               run.output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue());
    EXPECT_EQ (render["transport"].toString(), "plain");
    EXPECT_EQ ((int) render["blockSize"], 256);
    EXPECT_EQ ((double) render["tailSeconds"], 0.1);

    EXPECT_EQ (record["carrier"]["name"].toString(), "Sine");
    EXPECT_TRUE ((bool) record["carrier"]["reproducible"]);
    // This check is fatal because the lines below index into the list. The count matches the
    // parameter rows that --list prints.
    ASSERT_EQ (record["parameters"].size(), 145);
    EXPECT_EQ (record["parameters"][0]["id"].toString(), "bands");
    // Values are recorded in the parameter's own units, so 12 bands reads as 12 and not as a
    // fraction of the range.
    EXPECT_EQ ((int) record["parameters"][0]["value"], 12);

    // The state is what --state takes, and carries no interface language.
    const auto state = fromBase64 (record["state"].toString());
    file ("recorded.state").replaceWithData (state.getData(), state.getSize());
    EXPECT_FALSE (state.toString().contains ("uiLanguage"));
    // The three --set options are left out, so carrier, internal rate and bands have to come from
    // the state. Block size and tail are given again as options.
    const auto again = runRender ({ input.getFullPathName(), file ("again.wav").getFullPathName(), "--state",
                                    file ("recorded.state").getFullPathName(), "--block", "256", "--tail", "0.1" });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (file ("again.wav").hasIdenticalContentTo (output));

    // Without a record, the record of the output this one replaces goes too.
    ASSERT_EQ (runRender ({ input.getFullPathName(), output.getFullPathName(), "--no-record", "-q" }).exitCode, 0);
    // The first run left this file behind, so its absence now shows that the second run removed
    // it.
    EXPECT_FALSE (file ("out.wav.json").exists());
}

// Every carrier but "Pink noise" gives the recorded bytes again, in both transport
// modes; "Pink noise" differs, and the program says that it must.
TEST_F (RenderRecord, RenderingFromTheRecordGivesTheSameBytesForReproducibleCarriers)
{
    const auto input = makeInput ("in.wav", 24000);
    // The options go to the first run only; the second has to find them in the record. The flag
    // says whether both files must match byte for byte.
    struct Case
    {
        juce::StringArray options;
        bool identical;
    };
    const Case cases[] = {
        { { "--set", "carrier=Fixed-seed pink" }, true },
        { { "--set", "carrier=1", "--set", "mode=1", "--transport", "compensated", "--float" }, true },
        { { "--set", "carrier=Sine", "--set", "sampleRate=16000" }, true },
        { { "--set", "carrier=Triangle" }, true },
        { { "--set", "carrier=Square", "--set", "mode=1" }, true },
        { { "--set", "carrier=Sawtooth" }, true },
        { { "--set", "carrier=Half sine (DC-free)" }, true },
        { { "--set", "carrier=Pink noise" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        // The same file names serve every case, so each first run also has to replace the record
        // left by the case before it.
        juce::StringArray first { input.getFullPathName(), file ("first.wav").getFullPathName(), "-q" };
        first.addArray (c.options);
        ASSERT_EQ (runRender (first).exitCode, 0);

        // The input comes from the record.
        const auto again = runRender (
            { "--from-record", file ("first.wav.json").getFullPathName(), file ("again.wav").getFullPathName() });
        // A differing "Pink noise" result still exits with 0: it is reported, not treated as an
        // error.
        ASSERT_EQ (again.exitCode, 0) << again.output;
        // The comparison works both ways, so "Pink noise" fails the test if its bytes happen to
        // repeat.
        EXPECT_EQ (file ("again.wav").hasIdenticalContentTo (file ("first.wav")), c.identical);
        EXPECT_TRUE (again.output.contains (c.identical ? "identical to the recorded output" : "as it must"))
            << again.output;
    }
}

TEST_F (RenderRecord, RenderingFromARecordRefusesAnotherInputOrABrokenRecord)
{
    const auto input = makeInput ("in.wav", 9600);
    ASSERT_EQ (runRender ({ input.getFullPathName(), file ("first.wav").getFullPathName(), "--set", "carrier=1", "-q" })
                   .exitCode,
               0);
    const auto record = file ("first.wav.json");

    juce::MemoryBlock bytes;
    input.loadFileAsData (bytes);
    // Flipping one bit near the end changes the hash but keeps the length and the header, so the
    // file still reads as audio. The last run of this test depends on that.
    static_cast<char*> (bytes.getData())[bytes.getSize() - 100] ^= 1;
    file ("changed.wav").replaceWithData (bytes.getData(), bytes.getSize());

    const auto recordText = record.loadFileAsString();
    // Each entry pairs the expected message with a damaged copy of the good record. A replacement
    // that finds nothing leaves the record intact; the run would then succeed and the case fail.
    // The block size entry therefore relies on 512 being the default and on the exact spacing of
    // the JSON.
    const std::pair<const char*, juce::String> brokenRecords[] = {
        { "not JSON", "{ \"kind\": " },
        { "not a sibilo-render record", recordText.replace ("sibilo-render record", "something else") },
        { "\"input.sha256\" that is not a SHA-256", recordText.replace (systemSha256 (input), "1234") },
        { "\"render.blockSize\" that is not a number from 1 to 65536",
          recordText.replace ("\"blockSize\": 512", "\"blockSize\": 0") },
        { "is not a saved Vestral Sibilo state",
          recordText.replace (readJson (record)["state"].toString(), juce::Base64::toBase64 ("no state")) },
    };
    // The file name is the reason reduced to its lowercase letters, so "not JSON" becomes
    // "not.json". The loop that builds the cases repeats the expression, and both must stay the
    // same for the files to be found.
    for (const auto& [reason, text] : brokenRecords)
        file (juce::String (reason).retainCharacters ("abcdefghijklmnopqrstuvwxyz") + ".json").replaceWithText (text);

    struct Case
    {
        juce::StringArray arguments;
        juce::String reason;
    };
    // After --from-record and its file, two paths mean input and output, while a single path is
    // the output and the input comes from the record.
    std::vector<Case> cases {
        { { "--from-record", record.getFullPathName(), file ("changed.wav").getFullPathName(),
            file ("again.wav").getFullPathName() },
          "is not the file the record was made from" },
        { { "--from-record", file ("missing.json").getFullPathName(), file ("again.wav").getFullPathName() },
          "does not exist" },
    };
    for (const auto& [reason, text] : brokenRecords)
        cases.push_back ({ { "--from-record",
                             file (juce::String (reason).retainCharacters ("abcdefghijklmnopqrstuvwxyz") + ".json")
                                 .getFullPathName(),
                             file ("again.wav").getFullPathName() },
                           reason });

    // The listing is taken once all the prepared files exist. An again.wav or a record left by any
    // refused run would change it.
    const auto before = folderListing();
    for (const auto& c : cases)
    {
        const auto run = runRender (c.arguments);
        EXPECT_EQ (run.exitCode, 2) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.reason)) << c.reason << " missing from: " << run.output;
        EXPECT_EQ (folderListing(), before) << c.arguments.joinIntoString (" ");
    }

    // These are the arguments of the first refused case plus the override, so the hash check alone
    // decides between refusal and success.
    const auto anyway = runRender ({ "--from-record", record.getFullPathName(), file ("changed.wav").getFullPathName(),
                                     file ("again.wav").getFullPathName(), "--ignore-input-hash" });
    EXPECT_EQ (anyway.exitCode, 0) << anyway.output;
    EXPECT_TRUE (anyway.output.contains ("not the recorded one")) << anyway.output;
    EXPECT_TRUE (readAudio (file ("again.wav")).valid);
}
