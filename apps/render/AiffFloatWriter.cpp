/*
 * Writes 32-bit float audio as big-endian AIFF-C. The constructor notes where the stream stands
 * and writes a header for zero frames, write appends interleaved samples and counts them, and the
 * destructor goes back and writes the header again with the final count. The header has the same
 * length both times, so the second one covers the first and leaves the samples alone. ok turns
 * false at the first failure, after which neither samples nor a final header are written.
 */
#include "render/AiffFloatWriter.h"

#include <cmath>
#include <cstring>

namespace sibilo::render
{
namespace
{
// 2 + 4 + 2 + 10 bytes, 4 for the type, then a length byte and 17 characters. The sum is even, so
// no pad byte has to follow the chunk; another name would change both.
constexpr int commonChunkSize = 40; // channels, frames, bits, rate, compression type and name
constexpr char compressionName[] = "IEEE 32-bit float";

bool writeTag (juce::OutputStream& out, const char* tag)
{
    return out.write (tag, 4);
}

// The sample rate as an 80-bit IEEE extended number, big-endian.
bool writeExtended (juce::OutputStream& out, double value)
{
    uint8_t bytes[10] {};
    if (value > 0.0)
    {
        int exponent = 0;
        const double fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
        // 48000 is 0.732421875 * 2^16, which gives an exponent field of 16398. The format stores
        // the leading 1 of the mantissa, so the fraction is scaled to fill all 64 bits.
        const auto biased = (uint16_t) (16383 + exponent - 1);
        const auto mantissa = (uint64_t) std::ldexp (fraction, 64);
        bytes[0] = (uint8_t) (biased >> 8);
        bytes[1] = (uint8_t) biased;
        for (int i = 0; i < 8; ++i)
            bytes[2 + i] = (uint8_t) (mantissa >> (56 - 8 * i));
    }
    return out.write (bytes, sizeof (bytes));
}
} // namespace

AiffFloatWriter::AiffFloatWriter (juce::OutputStream* destination, double rate, unsigned int channels)
    : juce::AudioFormatWriter (destination, "AIFF-C", rate, channels, 32)
{
    usesFloatingPointData = true;
    headerPosition = output->getPosition();
    ok = writeHeader();
}

AiffFloatWriter::~AiffFloatWriter()
{
    // The base class deletes the stream after this body, so it can still be used here.
    if (ok && output->setPosition (headerPosition))
        writeHeader();
}

bool AiffFloatWriter::writeHeader()
{
    auto& out = *output;
    const auto dataBytes = (juce::int64) framesWritten * numChannels * 4;
    const auto soundChunkSize = 8 + dataBytes;
    // Everything after the size field itself: 80 bytes besides the samples, so 480000 stereo
    // frames give 3840080. The field has 32 bits, hence the limit.
    const auto formSize = 4 + (8 + 4) + (8 + commonChunkSize) + (8 + soundChunkSize);
    if (formSize > 0xffffffffLL)
        return false;

    bool written =
        writeTag (out, "FORM") && out.writeIntBigEndian ((int) (uint32_t) formSize) && writeTag (out, "AIFC");
    written =
        written && writeTag (out, "FVER") && out.writeIntBigEndian (4) && out.writeIntBigEndian ((int) 0xA2805140);

    written = written && writeTag (out, "COMM") && out.writeIntBigEndian (commonChunkSize)
              && out.writeShortBigEndian ((short) numChannels) && out.writeIntBigEndian ((int) (uint32_t) framesWritten)
              && out.writeShortBigEndian (32) && writeExtended (out, sampleRate) && writeTag (out, "fl32")
              && out.writeByte ((char) (sizeof (compressionName) - 1))
              && out.write (compressionName, sizeof (compressionName) - 1);

    written = written && writeTag (out, "SSND") && out.writeIntBigEndian ((int) (uint32_t) soundChunkSize)
              && out.writeIntBigEndian (0) && out.writeIntBigEndian (0);
    return written;
}

bool AiffFloatWriter::write (const int** samplesToWrite, int numSamples)
{
    if (! ok || numSamples <= 0)
        return ok;

    const auto frameBytes = (size_t) numChannels * 4;
    interleaved.ensureSize ((size_t) numSamples * frameBytes);
    auto* bytes = static_cast<uint8_t*> (interleaved.getData());

    for (int i = 0; i < numSamples; ++i)
        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = reinterpret_cast<const float*> (samplesToWrite[ch]);
            uint32_t bits = 0;
            // A null channel is written as silence. 1.0f has the bits 0x3F800000 and goes out as
            // 3F 80 00 00, whatever the host's byte order.
            const float sample = source != nullptr ? source[i] : 0.0f;
            std::memcpy (&bits, &sample, 4);
            auto* d = bytes + (size_t) i * frameBytes + ch * 4;
            d[0] = (uint8_t) (bits >> 24);
            d[1] = (uint8_t) (bits >> 16);
            d[2] = (uint8_t) (bits >> 8);
            d[3] = (uint8_t) bits;
        }

    ok = output->write (bytes, (size_t) numSamples * frameBytes);
    // Counted only after the write succeeds, so the header does not claim frames that failed.
    if (ok)
        framesWritten += numSamples;
    return ok;
}
} // namespace sibilo::render
