#include "render/AudioFiles.h"

#include "render/AiffFloatWriter.h"
#include "render/Refusal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace sibilo::render
{
namespace
{
// Made once, on first use from any thread; afterwards only read.
juce::AudioFormatManager& formats()
{
    static const auto manager = [] {
        auto m = std::make_unique<juce::AudioFormatManager>();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

// A hidden name beside the target that no other run or thread will pick. The
// framework's shared random generator is not safe across threads; each call here
// draws from the system's entropy instead.
juce::File temporarySiblingOf (const juce::File& target)
{
    std::random_device entropy;
    const auto suffix = ((uint64_t) entropy() << 32) | (uint64_t) entropy();
    return target.getSiblingFile (temporaryNamePrefix (target) + juce::String::toHexString ((juce::int64) suffix));
}

void renameOver (const juce::File& from, const juce::File& to)
{
    std::error_code error;
    std::filesystem::rename (from.getFullPathName().toStdString(), to.getFullPathName().toStdString(), error);
    if (error)
        throw std::runtime_error ("cannot move the finished file to " + quoted (to) + ": " + error.message());
}

// The nearest 24-bit step, clipped, left-justified in 32 bits as JUCE's writers take it.
int toLeftJustified24 (float sample)
{
    if (! std::isfinite (sample))
        return 0;
    const auto step = std::lround ((double) std::clamp (sample, -1.0f, 1.0f) * 8388608.0);
    return (int) std::clamp<long> (step, -8388608, 8388607) * 256;
}
} // namespace

Container containerFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav" || extension == ".wave")
        return Container::wav;
    if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        return Container::aiff;
    if (extension == ".flac")
        return Container::flac;
    return Container::unknown;
}

bool isAudioFileName (const juce::File& file)
{
    return containerFor (file) != Container::unknown;
}

juce::String temporaryNamePrefix (const juce::File& target)
{
    return "." + target.getFileName() + ".partial-";
}

std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file)
{
    if (! file.exists())
        throw Refusal ("the input " + quoted (file) + " does not exist");
    if (file.isDirectory())
        throw Refusal ("the input " + quoted (file) + " is a folder, not an audio file");

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        throw Refusal ("cannot read " + quoted (file) + " as WAV, AIFF or FLAC audio");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw Refusal ("the input " + quoted (file) + " has " + std::to_string (reader->numChannels)
                       + " channels; the plug-in takes mono or stereo");
    if (reader->lengthInSamples < 0)
        throw Refusal ("the input " + quoted (file) + " has no readable length");
    return reader;
}

void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block, int numSamples, int64_t position)
{
    if (! reader.read (block.getArrayOfWritePointers(), (int) reader.numChannels, position, numSamples))
        throw std::runtime_error ("reading the input failed at sample " + std::to_string (position));
}

void checkCanCreate (const juce::File& target)
{
    if (target.isDirectory())
        throw Refusal (quoted (target) + " is a folder");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        throw Refusal ("the folder " + quoted (folder) + " does not exist");
    if (! folder.hasWriteAccess())
        throw Refusal ("cannot write to the folder " + quoted (folder));
}

void checkOutputTarget (const juce::File& target, SampleFormat format)
{
    const auto container = containerFor (target);
    if (container == Container::unknown)
        throw Refusal ("cannot tell the output format from " + quoted (target)
                       + ": name it .wav, .aif, .aiff or .flac");
    if (container == Container::flac && format == SampleFormat::float32)
        throw Refusal ("--float needs a .wav or .aif/.aiff output; FLAC holds integer samples only");
    checkCanCreate (target);
}

bool refersToSameFile (const juce::File& existing, const juce::File& other)
{
    namespace fs = std::filesystem;
    const fs::path a (existing.getFullPathName().toStdString());
    const fs::path b (other.getFullPathName().toStdString());

    std::error_code error;
    if (fs::exists (b, error) && fs::equivalent (a, b, error))
        return true;

    std::error_code errorA, errorB;
    const auto canonicalA = fs::weakly_canonical (a, errorA);
    const auto canonicalB = fs::weakly_canonical (b, errorB);
    return ! errorA && ! errorB && canonicalA == canonicalB;
}

AudioFileWriter::AudioFileWriter (const juce::File& destination, double sampleRate, int channels,
                                  SampleFormat sampleFormat)
    : target (destination),
      temporary (temporarySiblingOf (destination)),
      format (sampleFormat),
      numChannels (channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary);
    if (stream->failedToOpen())
        throw std::runtime_error ("cannot create " + quoted (temporary) + ": "
                                  + stream->getStatus().getErrorMessage().toStdString());

    const bool floating = format == SampleFormat::float32;
    const int bits = floating ? 32 : 24;
    const auto numberOfChannels = (unsigned int) channels;
    juce::AudioFormatWriter* created = nullptr;
    switch (containerFor (target))
    {
        case Container::wav:
            created = juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, numberOfChannels, bits, {}, 0);
            break;
        case Container::aiff:
            created = floating ? new AiffFloatWriter (stream.get(), sampleRate, numberOfChannels)
                               : juce::AiffAudioFormat().createWriterFor (stream.get(), sampleRate, numberOfChannels,
                                                                          bits, {}, 0);
            break;
        case Container::flac:
            if (! floating)
                created =
                    juce::FlacAudioFormat().createWriterFor (stream.get(), sampleRate, numberOfChannels, bits, {}, 5);
            break;
        case Container::unknown: break;
    }

    if (created == nullptr)
    {
        stream.reset();
        temporary.deleteFile();
        throw std::runtime_error ("cannot write " + std::to_string (bits) + "-bit audio to " + quoted (target));
    }
    stream.release(); // now owned by the writer
    writer.reset (created);

    if (! floating)
        scratch.assign ((size_t) channels, {});
}

AudioFileWriter::~AudioFileWriter()
{
    if (! committed)
    {
        writer.reset();
        temporary.deleteFile();
    }
}

void AudioFileWriter::write (const juce::AudioBuffer<float>& block, int offset, int numSamples)
{
    bool ok = false;
    if (format == SampleFormat::float32)
    {
        const float* channels[3] = { block.getReadPointer (0, offset), block.getReadPointer (1, offset), nullptr };
        ok = writer->writeFromFloatArrays (channels, numChannels, numSamples);
    }
    else
    {
        const int* channels[3] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& ints = scratch[(size_t) ch];
            ints.resize ((size_t) numSamples);
            const float* source = block.getReadPointer (ch, offset);
            std::transform (source, source + numSamples, ints.begin(), toLeftJustified24);
            channels[ch] = ints.data();
        }
        ok = writer->write (channels, numSamples);
    }

    if (! ok)
        throw std::runtime_error ("writing " + quoted (temporary) + " failed (is the disk full?)");
}

const juce::File& AudioFileWriter::finish()
{
    writer.reset(); // completes the header and closes the file
    return temporary;
}

void AudioFileWriter::commit()
{
    finish();
    renameOver (temporary, target);
    committed = true;
}

StagedFile::StagedFile (const juce::File& destination, const void* data, size_t numBytes)
    : target (destination),
      temporary (temporarySiblingOf (destination))
{
    bool ok = false;
    {
        juce::FileOutputStream stream (temporary);
        ok = stream.openedOk() && stream.write (data, numBytes);
        stream.flush();
        ok = ok && stream.getStatus().wasOk();
    }

    if (! ok)
    {
        temporary.deleteFile();
        throw std::runtime_error ("cannot write " + quoted (target));
    }
}

StagedFile::~StagedFile()
{
    if (! committed)
        temporary.deleteFile();
}

void StagedFile::commit()
{
    renameOver (temporary, target);
    committed = true;
}

void replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    StagedFile (target, data, numBytes).commit();
}
} // namespace sibilo::render
