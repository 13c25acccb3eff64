/*
 * Decodes a whole FLAC file with libFLAC, throws the audio away and keeps the sample counts and
 * the first error. libFLAC calls back into a Decoding object through its client pointer: the
 * stream information fills in the expected format, then each frame is checked against it and
 * counted. decodeFlacFile drives this and adds the failures that show only at the end. Damage is
 * reported in the result, not thrown.
 */
#include "render/FlacDecodeCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace sibilo::render
{
namespace
{
juce::String describe (FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "bytes that are not part of any frame";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "a corrupted frame header";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame whose checksum does not match";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "data the decoder cannot parse";
        default: return "a decoding error (" + juce::String (FLAC__StreamDecoderErrorStatusString[status]) + ")";
    }
}

struct Decoding
{
    FlacDecodeResult result;
    unsigned channels = 0;
    unsigned bitsPerSample = 0;

    // Keeps the first reason only, since later errors are often consequences of it.
    void fail (const juce::String& what)
    {
        if (result.firstError.isEmpty())
            result.firstError = what;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const[], void* client)
    {
        auto& self = *static_cast<Decoding*> (client);
        // The reader sizes its buffers from the stream information; a frame that
        // disagrees with it cannot be read safely, and is damage in any case.
        if (self.result.hasStreamInfo
            && (frame->header.channels != self.channels || frame->header.bits_per_sample != self.bitsPerSample))
        {
            self.fail ("a frame with " + juce::String (frame->header.channels) + " channels of "
                       + juce::String (frame->header.bits_per_sample) + " bits, unlike the stream information");
            // Aborting also leaves the decoder short of its end state, but the reason given here
            // came first and is the one kept.
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // blocksize counts samples per channel, so these totals are frames. With blocks of 4096,
        // an error after two blocks and three more decoded after it, cleanSamples is 8192 and
        // decodedSamples 20480.
        self.result.decodedSamples += frame->header.blocksize;
        if (self.result.firstError.isEmpty())
            self.result.cleanSamples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        auto& self = *static_cast<Decoding*> (client);
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = block->data.stream_info;
        self.result.hasStreamInfo = true;
        self.result.claimedSamples = info.total_samples;
        self.channels = info.channels;
        self.bitsPerSample = info.bits_per_sample;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        // The decoder looks for the next frame after an error, so decoding goes on and this may be
        // called many times.
        static_cast<Decoding*> (client)->fail (describe (status));
    }
};

// Lets unique_ptr free the decoder on each way out, early returns included.
struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};
} // namespace

FlacDecodeResult decodeFlacFile (const juce::File& file)
{
    Decoding decoding;
    const std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
        throw std::bad_alloc();

    // Has to come before initialisation, after which libFLAC no longer accepts the setting.
    // Without it, finish would not report an MD5 mismatch.
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);
    const auto initialised =
        FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), Decoding::write,
                                        Decoding::metadata, Decoding::error, &decoding);
    if (initialised != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        decoding.fail ("the decoder cannot open it");
        return decoding.result;
    }

    // Every frame consumes bytes of the file, so this ends after at most the file's length.
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    // Read before finish, which resets the decoder and its state.
    const auto state = FLAC__stream_decoder_get_state (decoder.get());
    if (state != FLAC__STREAM_DECODER_END_OF_STREAM)
        decoding.fail ("decoding stopped (" + juce::String (FLAC__StreamDecoderStateString[state]) + ")");
    if (! decoding.result.hasStreamInfo)
        decoding.fail ("no stream information");

    const bool checksumMatches = FLAC__stream_decoder_finish (decoder.get());
    // After an earlier error the audio is incomplete and a mismatch says nothing new, so it counts
    // only when decoding was otherwise without error.
    decoding.result.checksumMismatch = ! checksumMatches && decoding.result.firstError.isEmpty();
    return decoding.result;
}
} // namespace sibilo::render
