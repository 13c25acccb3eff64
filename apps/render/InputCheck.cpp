/*
 * Finds out how many frames of an input can be rendered before rendering starts. openCheckedInput
 * opens the reader, and inspectInput then chooses by container: WAV and AIFF compare the header
 * with the bytes in the file, FLAC is decoded once in full. Two outcomes are kept apart: audio
 * that cannot be read throws Refusal, while a file that falls short gets a damage text. The
 * caller's allowDamaged decides whether such a file is refused or rendered as far as it goes.
 */
#include "render/InputCheck.h"

#include "render/AudioFiles.h"
#include "render/FlacDecodeCheck.h"
#include "render/Refusal.h"
#include "render/SoundDataLayout.h"

#include <algorithm>
#include <limits>

namespace sibilo::render
{
namespace
{
juce::String framesText (uint64_t frames, double sampleRate)
{
    return juce::String ((juce::int64) frames) + " frames (" + durationText ((int64_t) frames, sampleRate) + ")";
}

// Caps the value, so that a huge claim in a header does not turn negative in the signed type.
int64_t toFrames (uint64_t value)
{
    return (int64_t) std::min<uint64_t> (value, (uint64_t) std::numeric_limits<int64_t>::max());
}

// The samples the framework's WAV and AIFF readers convert; anything else they would
// leave unwritten or read as silence.
void checkSampleFormat (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    const bool known =
        reader.usesFloatingPointData ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (! known)
        throw Refusal ("cannot read " + quoted (file) + ": its samples are " + std::to_string (bits) + "-bit "
                       + (reader.usesFloatingPointData ? "float" : "integer")
                       + "; the renderer reads 8, 16, 24 and 32-bit integer and 32-bit float samples");
}

InputContents inspectWavOrAiff (const juce::File& file, const juce::AudioFormatReader& reader, bool isWav)
{
    checkSampleFormat (file, reader);

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        throw Refusal ("cannot read " + quoted (file));
    const auto layout = isWav ? findWavData (in) : findAiffData (in);
    const auto rate = reader.sampleRate;
    const auto readerFrames = std::max<int64_t> (0, reader.lengthInSamples);

    InputContents contents;
    if (! layout.found)
    {
        // presentFrames stays 0, so with damage allowed there are no frames to render.
        contents.claimedFrames = readerFrames;
        contents.damage = isWav ? "it has no data chunk: the file ends before its audio begins"
                                : "it has no SSND chunk: the file ends before its audio begins";
        return contents;
    }

    // Stereo at 24 bits is 2 * 24 / 8 = 6 bytes. The format check above ensures whole bytes per
    // sample.
    const auto bytesPerFrame = (uint64_t) (reader.numChannels * reader.bitsPerSample / 8);
    // Clamped at 0 in case the audio would start beyond the end of the file.
    const auto available = (uint64_t) std::max<int64_t> (0, in.getTotalLength() - layout.dataStart);
    // The division drops an incomplete last frame. At 6 bytes a frame, a chunk declaring 600000
    // bytes with 300000 in the file gives 100000 declared and 50000 present frames.
    const auto presentFrames = std::min (layout.declaredBytes, available) / bytesPerFrame;
    // An AIFF header can state its frame count directly; its chunk size is used only when that
    // count is absent.
    const auto declaredFrames = isWav ? layout.declaredBytes / bytesPerFrame
                                      : layout.declaredFrames.value_or (layout.declaredBytes / bytesPerFrame);

    // A reader that claims nothing for bytes that are there does not know their encoding
    // (compressed WAV, say); rendering would give an empty file and call it success.
    if (readerFrames == 0 && presentFrames > 0)
        throw Refusal ("cannot read " + quoted (file) + ": its samples use an encoding other than PCM or float");

    contents.claimedFrames = toFrames (std::max (declaredFrames, (uint64_t) readerFrames));
    // Also limited to the reader's length, so the renderer does not ask the reader for frames
    // beyond its end.
    contents.presentFrames = std::min (toFrames (presentFrames), readerFrames);
    if ((uint64_t) contents.claimedFrames > presentFrames)
    {
        const auto claimant = isWav ? juce::String ("its data chunk") : juce::String ("its header");
        contents.damage = claimant + " claims " + framesText ((uint64_t) contents.claimedFrames, rate)
                          + " but the file holds only " + framesText (presentFrames, rate);
    }
    return contents;
}

InputContents inspectFlac (const juce::File& file, const juce::AudioFormatReader& reader)
{
    const auto decoded = decodeFlacFile (file);
    const auto rate = reader.sampleRate;
    const auto readerFrames = std::max<int64_t> (0, reader.lengthInSamples);

    InputContents contents;
    // With no stated total, the decoded count stands in for the claim, so its absence alone is not
    // damage.
    const auto claimed = decoded.claimedSamples != 0 ? decoded.claimedSamples : decoded.decodedSamples;
    contents.claimedFrames = toFrames (claimed);
    contents.presentFrames = std::min (toFrames (decoded.cleanSamples), readerFrames);

    // The order matters: a decoding error usually upsets the count and the checksum too, so the
    // most direct cause is tested first. A stream that passes all three tests is still refused if
    // the reader reports another length.
    if (decoded.firstError.isNotEmpty())
        contents.damage = "decoding fails after " + framesText (decoded.cleanSamples, rate) + ": " + decoded.firstError;
    else if (decoded.claimedSamples != 0 && decoded.claimedSamples != decoded.decodedSamples)
        contents.damage = "its stream information claims " + framesText (decoded.claimedSamples, rate) + " but "
                          + framesText (decoded.decodedSamples, rate) + " decode";
    else if (decoded.checksumMismatch)
        contents.damage = "its audio does not match the MD5 checksum in its stream information";
    else if ((uint64_t) readerFrames != claimed)
        throw Refusal ("cannot read " + quoted (file) + ": its length of " + std::to_string (claimed)
                       + " samples is more than the FLAC reader handles");
    return contents;
}
} // namespace

juce::String durationText (int64_t frames, double sampleRate)
{
    // A rate of 0 gives "0.000 s" instead of a division by zero; 14400 frames at 48000 Hz give
    // "0.300 s".
    return juce::String (sampleRate > 0.0 ? (double) frames / sampleRate : 0.0, 3) + " s";
}

InputContents inspectInput (const juce::File& file, const juce::AudioFormatReader& reader)
{
    switch (containerFor (file))
    {
        case Container::wav: return inspectWavOrAiff (file, reader, true);
        case Container::aiff: return inspectWavOrAiff (file, reader, false);
        case Container::flac: return inspectFlac (file, reader);
        case Container::unknown: break;
    }
    throw Refusal ("cannot read " + quoted (file) + " as WAV, AIFF or FLAC audio");
}

CheckedInput openCheckedInput (const juce::File& file, bool allowDamaged)
{
    CheckedInput input;
    input.reader = openInput (file);
    input.contents = inspectInput (file, *input.reader);

    // The refusal tells the user how much could be saved: if 100000 frames are claimed and 50000
    // present, it offers 50000, and with allowDamaged that is the count rendered.
    if (input.contents.isDamaged() && ! allowDamaged)
        throw Refusal ("the input " + quoted (file) + " is damaged: " + input.contents.damage.toStdString()
                       + "; nothing was rendered (--allow-damaged renders the "
                       + std::to_string (input.contents.presentFrames) + " frames that are there)");

    input.frames = input.contents.presentFrames; // for a whole file, also what it claims
    return input;
}
} // namespace sibilo::render
