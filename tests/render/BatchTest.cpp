// Batches and sweeps: sibilo-render over folders of files made by the tests.

#include "support/RenderTestSupport.h"

#include <csignal>
#include <map>
#include <thread>

using namespace sibilo::rendertest;

namespace
{

// Adds two helpers to the scratch-folder fixture: one puts inputs below the scratch folder, the
// other lists a folder's contents in a fixed order, so a test can compare a whole folder with what
// it expects instead of looking for single files.
class RenderBatch : public ScratchFolderTest
{
protected:
    // Writes a short stereo input, different for every seed, making its folder.
    juce::File makeInput (const juce::String& path, int frames, uint32_t seed)
    {
        const auto input = file (path);
        // The inputs may sit several levels down, as in/flac/aiff/take17.aiff does;
        // createDirectory makes the missing parents too, and it has to come before the write.
        input.getParentDirectory().createDirectory();
        writeAudio (input, busySignal (2, frames, rate, seed), rate);
        return input;
    }

    // Every file below a folder, hidden ones included, as paths relative to it.
    static juce::StringArray listing (const juce::File& root)
    {
        juce::StringArray names;
        // The flags leave out ignoreHiddenFiles, so a forgotten dot file shows up as an extra
        // name. Folders are entries of their own, which is why an expected list has to name them
        // as well.
        for (const auto& entry : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (entry.getRelativePathFrom (root));
        // findChildFiles promises no order. Sorting here, case-sensitively, makes two listings
        // comparable with ==; a list built by hand has to be sorted the same way.
        names.sort (false);
        return names;
    }
};

// Counts lines, not occurrences: a line holding the text twice still counts once. The match is
// case-sensitive.
int numberOfLines (const juce::String& text, const juce::String& containing)
{
    juce::StringArray lines;
    lines.addLines (text);
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (containing) ? 1 : 0;
    return count;
}

// The value column of `sibilo-render --list` by parameter ID.
std::map<juce::String, double> listedValues (const juce::String& listing)
{
    // The trailing newline is trimmed first, since a blank last row would otherwise be stored
    // under an empty ID.
    juce::StringArray rows;
    rows.addLines (listing.trimEnd());
    std::map<juce::String, double> values;
    // Row 0 is the heading, so reading starts at row 1.
    for (int i = 1; i < rows.size(); ++i)
    {
        // Columns are padded with runs of spaces, which split into empty tokens; dropping those
        // leaves the ID at index 1 and the value at index 2. A row "x   bands   8" becomes
        // values["bands"] = 8. Text in later columns may contain spaces, but the first column has
        // to be a single word. A repeated ID overwrites the earlier one, which then shows as a map
        // that is too small.
        auto fields = juce::StringArray::fromTokens (rows[i], false);
        fields.removeEmptyStrings();
        values[fields[1]] = fields[2].getDoubleValue();
    }
    return values;
}
} // namespace

// Twenty short files in folders (WAV, FLAC, AIFF), one of them cut short, two jobs at
// once: each good file gets its output, under its path, and its record; the cut one
// is skipped with its reason and the exit status says so.
TEST_F (RenderBatch, TwentyFilesWithTwoJobsAreRenderedAndTheBrokenOneSkipped)
{
    constexpr int frames = 12000;
    juce::StringArray names;
    // Gives takes 0 to 13 as WAV, 14 to 16 as FLAC one folder down and 17 to 19 as AIFF two
    // folders down, so the recursion and the three formats are covered by one batch.
    for (int i = 0; i < 20; ++i)
        names.add (i < 14   ? "in/take" + juce::String (i) + ".wav"
                   : i < 17 ? "in/flac/take" + juce::String (i) + ".flac"
                            : "in/flac/aiff/take" + juce::String (i) + ".aiff");
    // Seeds run from 1 to 20 and the broken file takes 99, so no two inputs share a seed and a
    // record paired with the wrong input shows in its hash.
    for (int i = 0; i < names.size(); ++i)
        makeInput (names[i], frames, (uint32_t) i + 1);
    const auto broken = makeInput ("in/flac/broken.wav", frames, 99);
    juce::MemoryBlock whole;
    broken.loadFileAsData (whole);
    // The bytes were read into memory first, so the file can be replaced by its own first half.
    broken.replaceWithData (whole.getData(), whole.getSize() / 2);
    // This file must not be counted either: the totals below are 21, the 20 good files and the
    // broken one.
    file ("in/notes.txt").replaceWithText ("not audio, not rendered");

    const auto run = runRender ({ file ("in").getFullPathName(), "--output-folder", file ("out").getFullPathName(),
                                  "--jobs", "2", "--set", "carrier=1" });
    // One skipped file is enough for status 2, even though the other 20 were rendered.
    EXPECT_EQ (run.exitCode, 2) << run.output;
    // Only the part from the slash on is matched, because the running number before it differs
    // from line to line.
    EXPECT_EQ (numberOfLines (run.output, "/21] rendered "), 20) << run.output;
    EXPECT_EQ (numberOfLines (run.output, "/21] skipped " + broken.getFullPathName() + ": "), 1) << run.output;
    EXPECT_TRUE (run.output.contains ("is damaged")) << run.output;
    EXPECT_TRUE (run.output.contains ("rendered 20 of 21 files")) << run.output;

    // Holds 42 names in the end: audio and record for 20 files, and two folders. Since the
    // comparison is for equality, an output for broken.wav or notes.txt or a leftover temporary
    // fails it as surely as a missing file.
    juce::StringArray expected;
    for (const auto& name : names)
    {
        // Strips the input folder, so "in/flac/take14.flac" becomes "flac/take14.flac", the path
        // wanted below the output folder.
        const auto relative = name.fromFirstOccurrenceOf ("in/", false, false);
        expected.addArray ({ relative, relative + ".json" });
    }
    expected.addArray ({ "flac", "flac/aiff" });
    expected.sort (false);
    EXPECT_EQ (listing (file ("out")), expected) << "missing, extra or partial files";

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto output = file ("out/" + name.fromFirstOccurrenceOf ("in/", false, false));
        const auto audio = readAudio (output);
        ASSERT_TRUE (audio.valid);
        EXPECT_EQ (audio.samples.getNumSamples(), frames);
        // The right length alone would also fit a silent file, so some level is required too.
        EXPECT_GT (rms (audio.samples, 0, frames), 1.0e-3);

        // The record's name is the whole audio name with .json added, as in take0.wav.json.
        // withFileExtension replaces the last extension, hence the old one is passed back in.
        const auto record = readJson (output.withFileExtension (output.getFileExtension() + ".json"));
        EXPECT_EQ (record["input"]["path"].toString(), file (name).getFullPathName());
        // Both hashes are taken from the files on disk after the run, so the record is held
        // against what is really there.
        EXPECT_EQ (record["input"]["sha256"].toString(), systemSha256 (file (name)));
        EXPECT_EQ (record["output"]["sha256"].toString(), systemSha256 (output));
    }
}

TEST_F (RenderBatch, ExistingOutputsAreKeptUnlessOverwriteIsGiven)
{
    makeInput ("in/a.wav", 4800, 1);
    makeInput ("in/b.wav", 4800, 2);
    const juce::StringArray batch { file ("in").getFullPathName(), "-o", file ("out").getFullPathName(), "-q" };
    ASSERT_EQ (runRender (batch).exitCode, 0);
    // Text rather than audio, so the later readAudio check can only succeed if the file was really
    // replaced.
    file ("out/a.wav").replaceWithText ("the user's own file");

    const auto kept = runRender (batch);
    // Both outputs exist by now, so this run has nothing left to render and still reports 2.
    EXPECT_EQ (kept.exitCode, 2) << kept.output;
    EXPECT_TRUE (kept.output.contains ("exists; --overwrite replaces it")) << kept.output;
    EXPECT_EQ (file ("out/a.wav").loadFileAsString(), "the user's own file");

    auto overwriting = batch;
    overwriting.add ("--overwrite");
    const auto replaced = runRender (overwriting);
    EXPECT_EQ (replaced.exitCode, 0) << replaced.output;
    EXPECT_TRUE (readAudio (file ("out/a.wav")).valid);
    // After overwriting, the record has to fit the new audio and not the text that stood there in
    // between.
    EXPECT_EQ (readJson (file ("out/a.wav.json"))["output"]["sha256"].toString(), systemSha256 (file ("out/a.wav")));
}

// A batch stopped in the middle, politely (SIGTERM, as a user's Ctrl-C) or not at all
// (SIGKILL): under an output's name there is a complete file or nothing, and a record
// always describes the file beside it. Only a hard kill can leave hidden temporaries.
TEST_F (RenderBatch, InterruptedBatchLeavesCompleteFilesOrNothing)
{
    constexpr int frames = 48000;
    constexpr int files = 12;
    for (int i = 0; i < files; ++i)
        makeInput ("in/take" + juce::String (i) + ".wav", frames, (uint32_t) i + 1);

    // Each signal gets an output folder of its own, so finished files or temporaries from one
    // round can't be counted in the other. The inputs are shared.
    for (const int signalNumber : { SIGTERM, SIGKILL })
    {
        SCOPED_TRACE (signalNumber == SIGTERM ? "SIGTERM" : "SIGKILL");
        const auto out = file (signalNumber == SIGTERM ? "term" : "kill");
        BackgroundProgram program ({ SIBILO_RENDER_EXE, file ("in").getFullPathName(), "-o", out.getFullPathName(),
                                     "--jobs", "2", "--set", "bands=128" },
                                   file ("log.txt"));
        ASSERT_TRUE (program.started());

        // The pattern leaves out temporaries, whose names start with a dot, and records, which end
        // in .json, so only audio under its final name is counted.
        const auto finishedOutputs = [&] {
            return out.findChildFiles (juce::File::findFiles, false, "take*.wav").size();
        };
        // Waits for two finished files, so there is something to check while up to ten are still
        // to come. The 3000 sleeps of 5 ms make the limit about 15 seconds, after which the
        // assertion below fails with the log.
        for (int wait = 0; wait < 3000 && finishedOutputs() < 2; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_GE (finishedOutputs(), 2) << file ("log.txt").loadFileAsString();
        program.signal (signalNumber);
        const auto status = program.waitFor (30.0);
        ASSERT_TRUE (status.has_value());
        // SIGTERM can be handled, so the program ends by itself with 130, whatever the signal's
        // own number. SIGKILL can't be caught; its death is expected as 128 + 9 = 137.
        const int expectedStatus = signalNumber == SIGTERM ? 130 : 128 + SIGKILL; // the renderer's "interrupted"
        EXPECT_EQ (*status, expectedStatus) << file ("log.txt").loadFileAsString();

        int complete = 0;
        // Hidden files are included here, unlike in the count above, because leftovers are part of
        // what is checked.
        for (const auto& entry : out.findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto name = entry.getFileName();
            if (name.startsWithChar ('.'))
            {
                // After SIGTERM a dot file is a failure, since the program had the chance to clean
                // up. After SIGKILL it is accepted, but only under a temporary's name.
                EXPECT_EQ (signalNumber, SIGKILL) << name << " left behind";
                EXPECT_TRUE (name.contains (".partial-")) << name;
                continue;
            }
            if (name.endsWith (".json"))
            {
                // Dropping the five characters of ".json" turns take3.wav.json into take3.wav. The
                // check runs one way only: a record needs its audio, while audio without a record
                // passes, as a kill may fall between the two.
                const auto audio = out.getChildFile (name.dropLastCharacters (5));
                EXPECT_TRUE (audio.existsAsFile()) << name << " without its audio";
                EXPECT_EQ (readJson (entry)["output"]["sha256"].toString(), systemSha256 (audio)) << name;
                continue;
            }
            const auto audio = readAudio (entry);
            EXPECT_TRUE (audio.valid) << name;
            EXPECT_EQ (audio.samples.getNumSamples(), frames) << name << " is not complete";
            ++complete;
        }
        // If all 12 files were finished, the signal came too late and the round has shown nothing
        // about interruption.
        EXPECT_LT (complete, files) << "finished before it was interrupted";
    }
}

// Two sweeps render every combination, named after the values; each record holds
// the values --list reports for the same settings.
TEST_F (RenderBatch, SweepNamesCarryTheValuesAndRecordsHoldWhatListReports)
{
    const auto input = makeInput ("in.wav", 9600, 1);
    const auto run =
        runRender ({ input.getFullPathName(), file ("out.wav").getFullPathName(), "--sweep", "bands=4,8,16,32",
                     "--sweep", "carrier=Sine,Fixed-seed pink", "--set", "gain=-6", "-j", "2", "-q" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const char* bands[] = { "4", "8", "16", "32" };
    // First the spelling in the file name, then the one on the command line and in the record: the
    // space in "Fixed-seed pink" becomes a hyphen in the name.
    const std::pair<const char*, const char*> carriers[] = { { "Sine", "Sine" },
                                                             { "Fixed-seed-pink", "Fixed-seed pink" } };
    int outputs = 0;
    for (const auto* band : bands)
        for (const auto& [nameValue, carrier] : carriers)
        {
            // Values appear in the order of the --sweep options, for instance
            // out_bands=4_carrier=Fixed-seed-pink.wav.
            const auto output = file (juce::String ("out_bands=") + band + "_carrier=" + nameValue + ".wav");
            SCOPED_TRACE (output.getFileName());
            ASSERT_TRUE (readAudio (output).valid);
            ++outputs;

            // Repeats the run's settings, the fixed gain included; leaving one out would make the
            // listed values differ from the record.
            const auto list = runRender ({ "--list", "--set", "gain=-6", "--set", juce::String ("bands=") + band,
                                           "--set", juce::String ("carrier=") + carrier });
            ASSERT_EQ (list.exitCode, 0) << list.output;
            const auto listed = listedValues (list.output);

            const auto record = readJson (output.withFileExtension (".wav.json"));
            // getArray gives null when the record is missing or has another shape, so it is
            // checked before use.
            const auto* parameters = record["parameters"].getArray();
            ASSERT_NE (parameters, nullptr);
            // The count is pinned on both sides, so a parameter missing from either one is noticed
            // even though the loop only walks the record. Adding a parameter means changing both
            // numbers.
            ASSERT_EQ (parameters->size(), 145);
            ASSERT_EQ (listed.size(), 145u);
            for (const auto& parameter : *parameters)
            {
                const auto id = parameter["id"].toString();
                ASSERT_EQ (listed.count (id), 1u) << id;
                // Compared exactly, so the text printed by --list has to parse back to the very
                // number in the record. The assertion above keeps at() from throwing on an unknown
                // ID.
                EXPECT_EQ ((double) parameter["value"], listed.at (id)) << id;
            }
            // Record and list could agree on a wrong value; this ties them to the value asked for.
            EXPECT_EQ (listed.at ("bands"), juce::String (band).getDoubleValue());
            EXPECT_EQ (record["carrier"]["name"].toString(), carrier);
        }
    EXPECT_EQ (outputs, 8);
    // Different names and records would not show that the swept value reached the sound, so two
    // outputs are compared as well.
    EXPECT_FALSE (file ("out_bands=4_carrier=Sine.wav").hasIdenticalContentTo (file ("out_bands=8_carrier=Sine.wav")));
}

// Whatever is wrong with a batch as a whole is refused before anything is rendered.
TEST_F (RenderBatch, ProblemsWithTheWholeBatchAreRefusedBeforeAnythingIsWritten)
{
    const auto in = makeInput ("in/a.wav", 4800, 1).getParentDirectory().getFullPathName();
    // Has the same name as in/a.wav, so rendering both folders into one output folder would aim
    // two renders at out/a.wav.
    makeInput ("other/a.wav", 4800, 2);
    file ("empty").createDirectory();
    const auto out = file ("out").getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* reason;
    };
    // Each row is expected to fail for its own reason. "8,8.0" differs as text but is one value,
    // so duplicates have to be found after parsing. The last row names files the test never makes,
    // so the clash of options has to be reported ahead of a missing record.
    const Case cases[] = {
        { { in, "-o", out, "--sweep", "nosuch=1,2" }, "unknown parameter ID \"nosuch\"" },
        { { in, "-o", out, "--sweep", "bands=4,999" }, "999 is out of range" },
        { { in, "-o", out, "--sweep", "bands=4,8", "--set", "bands=8" }, "both set" },
        { { in, "-o", out, "--sweep", "bands=8,8.0" }, "the value 8 twice" },
        { { in, "-o", out, "--sweep", "bands=" }, "--sweep needs ID=VALUE" },
        { { in, file ("other").getFullPathName(), "-o", out }, "two renders would write" },
        { { in, "-o", file ("in/out").getFullPathName() }, "inside the input folder" },
        { { file ("empty").getFullPathName(), "-o", out }, "holds no WAV, AIFF or FLAC files" },
        { { in, "-o", out, "--format", "mp3" }, "--format takes wav, aiff or flac" },
        { { in, "-o", out, "--jobs", "0" }, "--jobs takes a whole number" },
        { { "--from-record", "r.json", "x.wav", "--set", "bands=3" }, "cannot be combined with --set" },
    };

    // Taken over the whole scratch folder, where "out" doesn't exist yet, so even an empty output
    // folder left by a refused run counts as a change.
    const auto before = listing (folder);
    for (const auto& c : cases)
    {
        const auto run = runRender (c.arguments);
        EXPECT_EQ (run.exitCode, 2) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.reason)) << c.reason << " missing from: " << run.output;
        EXPECT_EQ (listing (folder), before) << c.arguments.joinIntoString (" ");
    }
}

// A batch split across machines: the three shards of a set together write exactly the
// files of the whole batch, byte for byte, none of them twice, each shard with its summary.
TEST_F (RenderBatch, ThreeShardsTogetherRenderTheWholeBatchOnce)
{
    // Four files at the top and three in a subfolder, each rendered at two band counts, make the
    // 14 renders the shards divide.
    for (int i = 0; i < 7; ++i)
        makeInput ((i < 4 ? "in/take" : "in/more/take") + juce::String (i) + ".wav", 4800, (uint32_t) i + 1);
    const auto in = file ("in").getFullPathName();
    // Shared by the whole run and the shards, so their outputs can be compared byte for byte.
    // Without records, each render leaves exactly one file.
    const juce::StringArray common { "--set", "carrier=1", "--sweep", "bands=4,8", "--no-record" };

    auto whole = juce::StringArray { in, "-o", file ("whole").getFullPathName(), "-q" };
    whole.addArray (common);
    ASSERT_EQ (runRender (whole).exitCode, 0);

    std::map<juce::String, int> renderedBy;
    for (int k = 1; k <= 3; ++k)
    {
        const auto part = file ("part" + juce::String (k));
        // No -q here, unlike in the whole run, because the summary line is checked below.
        auto arguments = juce::StringArray { in, "-o", part.getFullPathName(), "--shard", juce::String (k) + "/3" };
        arguments.addArray (common);
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The 14 is the size of the whole batch and not of the shard's portion.
        EXPECT_TRUE (run.output.contains ("shard " + juce::String (k) + "/3 of 14 files: rendered ")) << run.output;

        // Folders are passed over: more than one shard may need to create "more", which isn't a
        // duplicate render.
        for (const auto& name : listing (part))
            if (! part.getChildFile (name).isDirectory())
            {
                ++renderedBy[name];
                EXPECT_TRUE (part.getChildFile (name).hasIdenticalContentTo (file ("whole/" + name))) << name;
            }
    }

    juce::StringArray everyFile;
    for (const auto& name : listing (file ("whole")))
        if (! file ("whole/" + name).isDirectory())
            everyFile.add (name);
    EXPECT_EQ (everyFile.size(), 14);
    // Has to come before the loop, whose operator[] adds a zero entry for a missing name and so
    // would change the size. Equal sizes together with a count of 1 for each name mean that the
    // shards wrote the same set of files.
    EXPECT_EQ ((int) renderedBy.size(), everyFile.size());
    for (const auto& name : everyFile)
        EXPECT_EQ (renderedBy[name], 1) << name << " rendered by " << renderedBy[name] << " shards";
}

TEST_F (RenderBatch, MalformedShardsAreRefused)
{
    const auto in = makeInput ("in/a.wav", 4800, 1).getParentDirectory().getFullPathName();
    const auto out = file ("out").getFullPathName();
    // K runs from 1 to N, so 0/3 and 4/3 fall just outside it. The last entry is well formed, but
    // its N is beyond what is accepted.
    for (const auto* shard : { "0/3", "4/3", "1/0", "3", "a/b", "1.5/3", "-1/3", "1/3/5", "1/", "1/2000000" })
    {
        const auto run = runRender ({ in, "-o", out, "--shard", shard });
        EXPECT_EQ (run.exitCode, 2) << shard << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("--shard takes K/N")) << shard << ": " << run.output;
    }
    // Here the option itself is valid; it is refused because one input with one output leaves
    // nothing to divide.
    const auto single = runRender ({ file ("in/a.wav").getFullPathName(), out + ".wav", "--shard", "1/2" });
    EXPECT_EQ (single.exitCode, 2);
    EXPECT_TRUE (single.output.contains ("a single render has nothing to split")) << single.output;
    EXPECT_FALSE (file ("out").exists());
}
