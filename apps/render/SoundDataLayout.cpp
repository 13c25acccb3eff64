/*
 * Finds the sample data of WAV and AIFF files by walking their chunk headers without reading the
 * samples. Each walk checks the container and form tags, then steps from chunk to chunk until the
 * file or the declared container ends, or a size is too large to follow. A later sound chunk
 * overwrites what an earlier one stored, and a file that fails the opening checks yields a layout
 * with found still false.
 */
#include "render/SoundDataLayout.h"

#include <cstring>
#include <limits>

namespace sibilo::render
{
namespace
{
constexpr int64_t chunkHeaderBytes = 8;

struct Tag
{
    char text[4] {};
    bool is (const char* expected) const { return std::memcmp (text, expected, 4) == 0; }
};

Tag readTag (juce::InputStream& in)
{
    Tag tag;
    // A short read clears the partial bytes, so a truncated tag matches none of the expected ones.
    if (in.read (tag.text, 4) != 4)
        std::memset (tag.text, 0, 4);
    return tag;
}

bool expectTag (juce::InputStream& in, const char* expected)
{
    return readTag (in).is (expected);
}

// The next chunk's position, or nothing when a size would take it past any file.
std::optional<int64_t> nextChunk (int64_t position, uint64_t payloadBytes)
{
    // Chunks are padded to an even length: a 5-byte payload at position 12 puts the next chunk at
    // 12 + 8 + 6 = 26. The result is at least 8 beyond the current position, so the walking loops
    // always advance.
    const uint64_t padded = payloadBytes + (payloadBytes & 1);
    constexpr auto largest = (uint64_t) std::numeric_limits<int64_t>::max() / 2;
    if (padded > largest)
        return std::nullopt;
    return position + chunkHeaderBytes + (int64_t) padded;
}

// A size that would end beyond the largest position is the same as "to the end of the file".
uint64_t endOfContainer (uint64_t containerBytes)
{
    constexpr auto largest = (uint64_t) std::numeric_limits<int64_t>::max() / 2;
    // The stated size leaves out the container's own tag and size field, hence the 8. Capping at
    // half the range keeps the sum from overflowing.
    return containerBytes > largest ? largest : 8 + containerBytes;
}
} // namespace

SoundDataLayout findWavData (juce::InputStream& in)
{
    SoundDataLayout layout;
    const auto fileSize = in.getTotalLength();
    if (! in.setPosition (0))
        return layout;

    const auto container = readTag (in);
    const auto containerBytes = (uint32_t) in.readInt();
    if (! expectTag (in, "WAVE"))
        return layout;

    const bool isRF64 = container.is ("RF64");
    if (! isRF64 && ! container.is ("RIFF"))
        return layout;

    // Chunks start after the container tag, its size and the form tag, 4 bytes each.
    int64_t position = 12;
    uint64_t end = endOfContainer (containerBytes);
    uint64_t rf64DataBytes = 0;

    // RF64 keeps its 64-bit sizes in a "ds64" chunk right after the form type.
    if (isRF64)
    {
        const auto tag = readTag (in);
        const auto bytes = (uint32_t) in.readInt();
        // The two sizes read below take 16 of the 28 bytes required here. The walk then resumes
        // after the whole chunk, at 48 when it holds exactly 28.
        if (! tag.is ("ds64") || bytes < 28)
            return layout;
        end = endOfContainer ((uint64_t) in.readInt64());
        rf64DataBytes = (uint64_t) in.readInt64();
        const auto next = nextChunk (position, bytes);
        if (! next)
            return layout;
        position = *next;
    }

    while (position + chunkHeaderBytes <= fileSize && (uint64_t) position < end)
    {
        if (! in.setPosition (position))
            break;
        const auto tag = readTag (in);
        uint64_t payload = (uint32_t) in.readInt();

        if (tag.is ("data"))
        {
            // The chunk's own 32-bit size cannot state a large RF64 length, so the 64-bit one is
            // used to step over the data.
            if (isRF64 && rf64DataBytes > 0)
                payload = rf64DataBytes;
            layout.found = true;
            layout.dataStart = position + chunkHeaderBytes;
            layout.declaredBytes = isRF64 ? rf64DataBytes : payload;
        }

        const auto next = nextChunk (position, payload);
        if (! next)
            break;
        position = *next;
    }
    return layout;
}

SoundDataLayout findAiffData (juce::InputStream& in)
{
    SoundDataLayout layout;
    const auto fileSize = in.getTotalLength();
    if (! in.setPosition (0) || ! expectTag (in, "FORM"))
        return layout;

    const auto end = endOfContainer ((uint32_t) in.readIntBigEndian());
    const auto formType = readTag (in);
    if (! formType.is ("AIFF") && ! formType.is ("AIFC"))
        return layout;

    constexpr int64_t soundHeaderBytes = 8; // the SSND offset and block size fields
    int64_t position = 12;
    while (position + chunkHeaderBytes <= fileSize && (uint64_t) position < end)
    {
        // Seeking to each chunk afresh means the fields read below need not consume the whole
        // payload.
        if (! in.setPosition (position))
            break;
        const auto tag = readTag (in);
        const uint64_t payload = (uint32_t) in.readIntBigEndian();

        if (tag.is ("COMM"))
        {
            in.readShortBigEndian(); // channels
            layout.declaredFrames = (uint32_t) in.readIntBigEndian();
        }
        else if (tag.is ("SSND"))
        {
            const uint64_t offset = (uint32_t) in.readIntBigEndian();
            layout.found = true;
            layout.dataStart = position + chunkHeaderBytes + soundHeaderBytes + (int64_t) offset;
            // The payload includes the 8 header bytes and the offset. A payload of 4008 with
            // offset 0 leaves 4000 bytes of samples; one too small to hold both gives 0 instead of
            // wrapping round.
            layout.declaredBytes = payload >= soundHeaderBytes + offset ? payload - soundHeaderBytes - offset : 0;
        }

        const auto next = nextChunk (position, payload);
        if (! next)
            break;
        position = *next;
    }
    return layout;
}
} // namespace sibilo::render
