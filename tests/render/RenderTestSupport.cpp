/*
 * Gives the renderer's tests their scratch folders, audio files, test signals and child processes.
 * A test builds a signal in memory, writes it into its folder, launches a program on it and then
 * reads or compares what came out. A program that will not start, or a file that cannot be read,
 * shows in the returned struct. Folder set-up and writeAudio() use ASSERT macros instead, which
 * leave only the function they stand in, so a caller that must stop there has to check
 * HasFatalFailure().
 */
#include "RenderTestSupport.h"

#include <cmath>
#include <random>

namespace sibilo::rendertest
{
void ScratchFolderTest::SetUp()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder = juce::File (SIBILO_RENDER_SCRATCH_DIR)
                 .getChildFile (juce::String (info->test_suite_name()) + "." + info->name());
    // The name is built from the suite and test names and is the same in every run, so what an
    // earlier failed run kept is cleared before new output is written beside it.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
}

void ScratchFolderTest::TearDown()
{
    if (! HasFailure())
        folder.deleteRecursively();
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
    // Output is drained before the wait: a child that fills the pipe while nobody reads would
    // block and never exit.
    run.output = process.readAllProcessOutput();
    // On a timeout exitCode keeps its initial -1, which matches neither the 0 nor the 2 that tests
    // expect.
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

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, bool floatSamples)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    // FileOutputStream opens an existing file at its end, so without this the new audio would be
    // appended to the old.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), floatSamples ? 32 : 24, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    // A writer that was created owns the stream; when creation fails the caller still does. Hence
    // the release comes only after the null check.
    stream.release();

    // Rounded to the nearest 24-bit step, so that reading the file back gives the
    // same values the test computes with.
    if (floatSamples)
    {
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
        return;
    }
    std::vector<std::vector<int>> ints ((size_t) samples.getNumChannels());
    std::vector<const int*> channels;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            // For example, 0.5 becomes step 4194304, while 1.0 gives 8388608 and is clamped to
            // 8388607. The factor 256 then moves the step into the top 24 bits of the int, where
            // the writer expects it.
            const auto step = std::lround (std::clamp (samples.getSample (ch, i), -1.0f, 1.0f) * 8388608.0);
            ints[(size_t) ch].push_back ((int) std::clamp<long> (step, -8388608, 8388607) * 256);
        }
        // Taken once the channel is filled, as push_back may move its data.
        channels.push_back (ints[(size_t) ch].data());
    }
    // The writer finds the end of the channel list by this null pointer.
    channels.push_back (nullptr);
    ASSERT_TRUE (writer->write (channels.data(), samples.getNumSamples()));
}

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    Audio audio;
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
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Channel 0 has tones at 220 and 682 Hz, channel 1 at 440 and 1364 Hz. The noise generator
        // runs on from channel to channel, so the noise differs too. Peaks stay within 0.15 + 0.08
        // + 0.1 = 0.33.
        const double hz = 220.0 * (ch + 1);
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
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
    out.clear (loudSamples, numSamples - loudSamples);
    return out;
}

double rms (const juce::AudioBuffer<float>& samples, int start, int end)
{
    double sum = 0.0;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            sum += (double) samples.getSample (ch, i) * samples.getSample (ch, i);
    // The lower bound of 1 makes an empty range give 0 instead of dividing by zero.
    return std::sqrt (sum / std::max (1, (end - start) * samples.getNumChannels()));
}
} // namespace sibilo::rendertest
