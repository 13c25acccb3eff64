/*
 * Gives the render tests their scratch folders, child processes, audio files and signals. A
 * fixture makes a folder per test; the test writes input there, runs a program and reads back its
 * output, JSON or audio. Programs run either to their end with captured output, or in the
 * background with output in a log file and a time limit. Background runs share one recorded
 * status: once it is set, the process has been collected and is neither signalled nor waited for
 * again.
 */
#include "support/RenderTestSupport.h"

#include <FLAC/stream_encoder.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace sibilo::rendertest
{
void ScratchFolderTest::SetUp()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder = juce::File (SIBILO_RENDER_SCRATCH_DIR)
                 .getChildFile (juce::String (info->test_suite_name()) + "." + info->name());
    // TearDown() keeps the folder of a failed test for inspection, so leftovers of an earlier run
    // have to go before this one starts.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
}

void ScratchFolderTest::TearDown()
{
    if (! HasFailure())
        folder.deleteRecursively();
}

juce::StringArray ScratchFolderTest::folderListing() const
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (entry.getFileName());
    // The directory search promises no order; sorting, case-sensitive here, lets tests compare the
    // list directly.
    names.sort (false);
    return names;
}

ProgramRun runProgram (const juce::StringArray& command)
{
    ProgramRun run;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = "could not start " + command[0];
        return run;
    }
    // Output is drained before waiting, since a child that fills the pipe would block and never
    // exit. The two-minute limit therefore starts only once the output has ended.
    run.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (120000))
        run.exitCode = (int) process.getExitCode();
    return run;
}

ProgramRun runRender (const juce::StringArray& arguments)
{
    juce::StringArray command { SIBILO_RENDER_EXE };
    command.addArray (arguments);
    return runProgram (command);
}

BackgroundProgram::BackgroundProgram (const juce::StringArray& command, const juce::File& log)
{
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    // These pointers lead into the strings in words, so they are taken only after that vector has
    // stopped growing; posix_spawn also needs the closing null.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the open: it copies the descriptor that now leads to the log. The other way
    // round, errors would go to the parent's standard output.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn does not search PATH, so the first word must be a path to the program.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

BackgroundProgram::~BackgroundProgram()
{
    if (started() && ! status)
    {
        ::kill (pid, SIGKILL);
        // The killed child still has to be collected, or it would stay behind as a zombie.
        waitFor (10.0);
    }
}

void BackgroundProgram::signal (int signalNumber)
{
    // Once the child is collected the system may give its pid to another process, so nothing is
    // sent after status is set.
    if (started() && ! status)
        ::kill (pid, signalNumber);
}

// Polls every 5 ms and returns empty if the time runs out or waitpid fails. The deadline is
// checked after a poll, so even zero seconds looks once. A known status is returned at once.
std::optional<int> BackgroundProgram::waitFor (double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (started() && ! status)
    {
        int raw = 0;
        const auto done = waitpid (pid, &raw, WNOHANG);
        // Follows the shell's convention: an exit with 3 gives 3, and a death by SIGKILL, signal
        // 9, gives 128 + 9 = 137.
        if (done == pid)
            status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        else if (done < 0 || std::chrono::steady_clock::now() > deadline)
            break;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return status;
}

ProgramRun runProgramWithin (const juce::StringArray& command, const juce::File& log, double seconds)
{
    ProgramRun run;
    {
        // The inner scope ends the program before the log is read: on a timeout the destructor
        // kills and collects it, so it writes no more.
        BackgroundProgram program (command, log);
        if (! program.started())
        {
            run.output = "could not start " + command[0];
            return run;
        }
        const auto status = program.waitFor (seconds);
        run.timedOut = ! status.has_value();
        run.exitCode = status.value_or (-1);
    }
    run.output = log.loadFileAsString();
    return run;
}

juce::String systemSha256 (const juce::File& file)
{
    // sha256sum prints the digest, a space and the file name; only the digest is kept.
    return runProgram ({ "sha256sum", file.getFullPathName() }).output.upToFirstOccurrenceOf (" ", false, false);
}

juce::var readJson (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}

// A failed ASSERT_ returns from this function only, so the caller carries on with the failure
// recorded.
void writeIntegerAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                        int bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    // FileOutputStream appends to an existing file, so the old one is deleted first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    // The writer owns the stream only if it was created. Releasing after the check keeps the
    // stream from leaking on failure and from being deleted twice on success.
    stream.release();

    // Rounded to the nearest step of the sample size, so that reading the file back
    // gives the same values the test computes with.
    const double steps = std::ldexp (1.0, bitsPerSample - 1);
    std::vector<std::vector<int>> ints ((size_t) samples.getNumChannels());
    std::vector<const int*> channels;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const auto step = std::lround (std::clamp (samples.getSample (ch, i), -1.0f, 1.0f) * steps);
            // JUCE's writers take integers aligned to the top of 32 bits. At 16 bits, 0.5 becomes
            // step 16384, times 65536 = 1073741824. Full scale 1.0 would be step 32768, one too
            // many, and is held at 32767.
            ints[(size_t) ch].push_back ((int) std::clamp<long> (step, (long) -steps, (long) steps - 1)
                                         * (1 << (32 - bitsPerSample)));
        }
        channels.push_back (ints[(size_t) ch].data());
    }
    // The writer finds the end of the channel list by this null.
    channels.push_back (nullptr);
    ASSERT_TRUE (writer->write (channels.data(), samples.getNumSamples()));
}

std::vector<int64_t> writeFlacFrames (const juce::File& file, const juce::AudioBuffer<float>& samples,
                                      double sampleRate, int blockSize)
{
    std::vector<int64_t> frameEnds;
    auto* encoder = FLAC__stream_encoder_new();
    const auto channels = (unsigned) samples.getNumChannels();
    // libFLAC accepts these settings only before the encoder is initialised.
    FLAC__stream_encoder_set_channels (encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) sampleRate);
    FLAC__stream_encoder_set_blocksize (encoder, (unsigned) blockSize);
    FLAC__stream_encoder_set_compression_level (encoder, 5);

    // Called after every frame with the bytes written so far: where that frame ends.
    const auto progress = [] (const FLAC__StreamEncoder*, FLAC__uint64 bytes, FLAC__uint64, unsigned, unsigned,
                              void* client) {
        static_cast<std::vector<int64_t>*> (client)->push_back ((int64_t) bytes);
    };
    file.deleteFile();
    const bool ok = FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), progress, &frameEnds)
                    == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    EXPECT_TRUE (ok) << file.getFullPathName();

    std::vector<FLAC__int32> interleaved;
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (unsigned ch = 0; ch < channels; ++ch)
            interleaved.push_back ((FLAC__int32) std::clamp<long> (
                std::lround (samples.getSample ((int) ch, i) * 32768.0), -32768, 32767));
    // A failed init skips the encoding but not the cleanup below, which is why these checks are
    // EXPECT_ and not ASSERT_.
    EXPECT_TRUE (
        ok
        && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned) samples.getNumSamples()));
    // Writes the last, shorter frame and so may still call progress. With 10000 samples in blocks
    // of 4096, the final 1808 are encoded here.
    EXPECT_TRUE (FLAC__stream_encoder_finish (encoder));
    FLAC__stream_encoder_delete (encoder);
    return frameEnds;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, bool floatSamples)
{
    if (! floatSamples)
    {
        writeIntegerAudio (file, samples, sampleRate, 24);
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    Audio audio;
    // A missing or unknown file gives back a default Audio and records no test failure.
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    audio.valid = reader->read (audio.samples.getArrayOfWritePointers(), (int) reader->numChannels, 0,
                                (int) reader->lengthInSamples);
    return audio;
}

juce::AudioBuffer<float> busySignal (int numChannels, int numSamples, double sampleRate, uint32_t seed)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    // One generator serves the channels in turn, so the same seed and sizes repeat the signal
    // exactly, while another length changes the noise from the second channel on.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double hz = 220.0 * (ch + 1);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            // Channel 0 gets tones at 220 and 682 Hz, channel 1 at 440 and 1364 Hz. With the noise
            // the peak stays within 0.15 + 0.08 + 0.1 = 0.33, far from clipping.
            const double tone = 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t)
                                + 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.1 * hz * t);
            out.setSample (ch, i, (float) (tone + 0.1 * noise (random)));
        }
    }
    return out;
}

juce::AudioBuffer<float> loudThenSilent (int numChannels, int loudSamples, int numSamples, double sampleRate)
{
    auto out = busySignal (numChannels, numSamples, sampleRate);
    // Clears from loudSamples to the end, so loudSamples must not exceed numSamples.
    out.clear (loudSamples, numSamples - loudSamples);
    return out;
}

double rms (const juce::AudioBuffer<float>& samples, int start, int end)
{
    double sum = 0.0;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            sum += (double) samples.getSample (ch, i) * samples.getSample (ch, i);
    // Averages over all channels together, with end excluded. Two channels of constant 0.5 over
    // 100 samples sum to 50; divided by 200 that is 0.25, whose root is 0.5. An empty range
    // divides by 1 and gives 0.
    return std::sqrt (sum / std::max (1, (end - start) * samples.getNumChannels()));
}
} // namespace sibilo::rendertest
