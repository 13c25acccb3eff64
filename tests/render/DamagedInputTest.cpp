// Inputs whose headers claim more audio than the files hold: refused, or with
// --allow-damaged rendered only as far as the audio really goes.

#include "support/RenderTestSupport.h"

#include <functional>
#include <random>

using namespace sibilo::rendertest;

namespace
{
using Bytes = std::vector<uint8_t>;

// A small generated file and what the test knows about its layout.
struct Fixture
{
    // Includes the dot, so it can be appended to a name as it stands.
    juce::String extension;
    Bytes bytes;
    juce::AudioBuffer<float> samples; // as the file holds them
    int64_t dataStart = 0;            // WAV and AIFF: where the samples begin
    int bytesPerFrame = 0;            // WAV and AIFF
    std::vector<int64_t> frameEnds;   // FLAC: where each frame ends
};

// Builds each fixture through a real file but keeps it in memory, so a test can damage copies of
// the bytes while the original stays at hand for comparison.
class RenderDamaged : public ScratchFolderTest
{
protected:
    enum class Kind
    {
        wav16,
        wavFloat,
        aiff24,
        flac
    };

    Fixture makeFixture (Kind kind, double rate, int frames)
    {
        const auto signal = busySignal (2, frames, rate);
        Fixture f;
        // The local variable hides the method of the same name, so this-> is needed to call it.
        const auto file = this->file ("fixture");
        switch (kind)
        {
            case Kind::wav16:
                f.extension = ".wav";
                // Two channels of 2 bytes. The float case has 2 x 4 = 8 and the 24-bit case 2 x 3
                // = 6; FLAC keeps 0, as its compressed frames have no fixed size.
                f.bytesPerFrame = 4;
                writeIntegerAudio (file.withFileExtension (f.extension), signal, rate, 16);
                break;
            case Kind::wavFloat:
                f.extension = ".wav";
                f.bytesPerFrame = 8;
                writeAudio (file.withFileExtension (f.extension), signal, rate, true);
                break;
            case Kind::aiff24:
                f.extension = ".aiff";
                f.bytesPerFrame = 6;
                writeIntegerAudio (file.withFileExtension (f.extension), signal, rate, 24);
                break;
            case Kind::flac:
                f.extension = ".flac";
                f.frameEnds = writeFlacFrames (file.withFileExtension (f.extension), signal, rate, flacBlock);
                break;
        }
        const auto written = file.withFileExtension (f.extension);
        juce::MemoryBlock data;
        written.loadFileAsData (data);
        f.bytes.assign (static_cast<const uint8_t*> (data.getData()),
                        static_cast<const uint8_t*> (data.getData()) + data.getSize());
        // Read back rather than copied from the signal, because writing integers rounds. Only the
        // values in the file can be expected to come out again exactly.
        f.samples = readAudio (written).samples;
        // Counts back from the end, which holds only while the samples are the last thing in the
        // file: 24000 frames of 16-bit stereo are the final 96000 bytes. For FLAC the result is
        // just the file's size and isn't used.
        f.dataStart = (int64_t) f.bytes.size() - (int64_t) frames * f.bytesPerFrame;
        // Both WAV kinds use the same name, and a file left here would also turn up in the folder
        // listings.
        written.deleteFile();
        return f;
    }

    juce::File writeBytes (const juce::String& name, const Bytes& bytes)
    {
        file (name).replaceWithData (bytes.data(), bytes.size());
        return file (name);
    }

    // Samples per channel in a FLAC frame. The expected counts follow from it: ten whole frames
    // are 10240 samples.
    static constexpr int flacBlock = 1024;
};

// Returns where the first match of a four-letter chunk name begins, so callers add their own
// distance to the field they want. When there is no match the test is marked as failed but goes on
// with 0.
size_t find (const Bytes& bytes, const char* tag)
{
    // Begins after the 12 bytes of the RIFF or FORM header, where the first chunk starts. The
    // bound is written as a sum because size() - 4 would wrap for a tiny file.
    for (size_t i = 12; i + 4 <= bytes.size(); ++i)
        if (std::equal (tag, tag + 4, bytes.begin() + (long) i))
            return i;
    ADD_FAILURE() << tag << " not found";
    return 0;
}

// Lowest byte first, as RIFF stores its sizes: 0x7ffffff0 is written as f0 ff ff 7f. The four
// bytes must already exist, since nothing is appended.
void putLittleEndian32 (Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (uint8_t) (value >> (8 * i));
}

// Highest byte first, as in AIFF and FLAC: 24000000, or 0x016e3600, is written as 01 6e 36 00.
void putBigEndian32 (Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (uint8_t) (value >> (24 - 8 * i));
}

// The 36-bit total in FLAC's stream information, which follows "fLaC", the block
// header and ten bytes of block and frame sizes, after the rate, channels and bits.
void putFlacTotal (Bytes& bytes, uint64_t total)
{
    // Byte 21 is shared: its upper half belongs to the bits per sample and is kept, its lower half
    // takes the top four bits of the total. For 504000, or 0x7b0c0, that half is 0 and bytes 22 to
    // 25 become 00 07 b0 c0.
    bytes[21] = (uint8_t) ((bytes[21] & 0xf0) | ((total >> 32) & 0x0f));
    putBigEndian32 (bytes, 22, (uint32_t) total);
}

juce::String joined (const juce::StringArray& words)
{
    return words.joinIntoString (" ");
}
} // namespace

// A table of damage, each made from a small generated file: the render is refused
// with the file's name and what is wrong, and nothing is written; with
// --allow-damaged exactly the frames that are really there come out, as they were.
TEST_F (RenderDamaged, RefusedWithTheReasonOrRenderedOnlyAsFarAsTheAudioGoes)
{
    // The expected messages depend on these two numbers: 24000 frames at 48000 Hz are the 0.500 s
    // they quote.
    constexpr double rate = 48000.0;
    constexpr int frames = 24000;
    const auto wav16 = makeFixture (Kind::wav16, rate, frames);
    const auto wavFloat = makeFixture (Kind::wavFloat, rate, frames);
    const auto aiff = makeFixture (Kind::aiff24, rate, frames);
    const auto flac = makeFixture (Kind::flac, rate, frames);
    // The cases below index frames up to 10, so a fixture with too few would be read past its end.
    // 24000 samples in blocks of 1024 make 24 frames.
    ASSERT_GT (flac.frameEnds.size(), 12u);

    struct Case
    {
        const char* label;
        // Only a reference, so the fixtures have to outlive the table; they are locals of the same
        // test.
        const Fixture& fixture;
        std::function<void (Bytes&)> damage;
        juce::String reason;
        int64_t present; // frames --allow-damaged renders; -1: refused even then
    };
    // The size is copied into the returned function, which runs only later, in the loop.
    const auto cutAt = [] (int64_t size) { return [size] (Bytes& b) { b.resize ((size_t) size); }; };
    // Frames count from 0 and frame k starts where k - 1 ends, so k must be at least 1. Damage
    // inside frame 10 leaves frames 0 to 9 whole.
    const auto middleOfFlacFrame = [&] (size_t k) {
        return (size_t) (flac.frameEnds[k - 1] + (flac.frameEnds[k] - flac.frameEnds[k - 1]) / 2);
    };

    // Cuts land inside a frame on purpose: 1000 x 8 + 5 bytes hold 1000 float frames and a scrap
    // that must not become another one. The false data size 0x7ffffff0 is 2147483632 bytes, which
    // at 4 per frame gives the 536870908 claimed. The AIFF count lies 10 bytes past "COMM", after
    // the name, the chunk size and the channel count. In the corrupted FLAC frame, XOR with a
    // nonzero value is certain to change the byte.
    const Case cases[] = {
        { "WAV cut inside the header", wav16, cutAt (20), "cannot read", -1 },
        { "WAV header without its audio", wav16, cutAt (wav16.dataStart),
          "claims 24000 frames (0.500 s) but the file holds only 0 frames", 0 },
        { "float WAV cut inside the data", wavFloat, cutAt (wavFloat.dataStart + 1000 * 8 + 5),
          "holds only 1000 frames (0.021 s)", 1000 },
        { "WAV data size larger than the file", wav16,
          [] (Bytes& b) { putLittleEndian32 (b, find (b, "data") + 4, 0x7ffffff0); }, "claims 536870908 frames",
          frames },
        { "AIFF frame count larger than the file", aiff,
          [] (Bytes& b) { putBigEndian32 (b, find (b, "COMM") + 10, 24000000); }, "its header claims 24000000 frames",
          frames },
        { "AIFF cut inside the data", aiff, cutAt (aiff.dataStart + 500 * 6 + 2), "holds only 500 frames", 500 },
        { "FLAC stream information claiming more samples", flac, [] (Bytes& b) { putFlacTotal (b, 504000); },
          "stream information claims 504000 frames (10.500 s) but 24000 frames (0.500 s) decode", frames },
        { "FLAC cut in the middle of a frame", flac, [&] (Bytes& b) { b.resize (middleOfFlacFrame (10)); },
          "decoding fails after 10240 frames", 10 * flacBlock },
        { "FLAC with a corrupted frame", flac, [&] (Bytes& b) { b[middleOfFlacFrame (5)] ^= 0x5a; },
          "decoding fails after 5120 frames", 5 * flacBlock },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A copy, because several cases share one fixture.
        auto bytes = c.fixture.bytes;
        c.damage (bytes);
        const auto input = writeBytes ("damaged" + juce::String (++index) + c.fixture.extension, bytes);
        const auto output = file ("out.wav");
        // Bypass passes the input through and float output avoids rounding, which together allow
        // the sample-for-sample comparison below.
        const juce::StringArray arguments { input.getFullPathName(), output.getFullPathName(), "--set", "bypass=1",
                                            "--float" };

        // Taken after the damaged input is written, so that a difference can only come from the
        // renderer.
        const auto before = folderListing();
        const auto refused = runRender (arguments);
        EXPECT_EQ (refused.exitCode, 2) << refused.output;
        EXPECT_TRUE (refused.output.contains (input.getFullPathName())) << refused.output;
        EXPECT_TRUE (refused.output.contains (c.reason)) << c.reason << " missing from: " << refused.output;
        EXPECT_EQ (folderListing(), before) << "written although refused";

        auto allowing = arguments;
        allowing.add ("--allow-damaged");
        const auto allowed = runRender (allowing);
        if (c.present < 0)
        {
            EXPECT_EQ (allowed.exitCode, 2) << allowed.output;
            EXPECT_EQ (folderListing(), before);
            // Leaves before the clean-up, as nothing was written.
            continue;
        }
        ASSERT_EQ (allowed.exitCode, 0) << joined (allowing) << "\n" << allowed.output;
        EXPECT_TRUE (allowed.output.contains ("is damaged")) << allowed.output;

        const auto out = readAudio (output);
        ASSERT_TRUE (out.valid);
        // With 0 frames present, an output that is valid but empty is expected, and the loops
        // below do nothing.
        ASSERT_EQ (out.samples.getNumSamples(), c.present);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) c.present; ++i)
                ASSERT_EQ (out.samples.getSample (ch, i), c.fixture.samples.getSample (ch, i)) << ch << " " << i;

        const auto record = readJson (file ("out.wav.json"));
        EXPECT_TRUE ((bool) record["input"]["damaged"]);
        // The first word of the reason is dropped, so the record may introduce the damage
        // differently from the message: "claims 536870908 frames" is looked up as "536870908
        // frames".
        EXPECT_TRUE (
            record["input"]["damage"].toString().contains (c.reason.fromFirstOccurrenceOf (" ", false, false)));
        EXPECT_EQ ((juce::int64) record["input"]["frames"], c.present);
        // The output name is the same in each case, so both files have to go before the next
        // refusal is tried.
        output.deleteFile();
        file ("out.wav.json").deleteFile();
    }
}

// Hundreds of copies of small files damaged at random (fixed seed): cut short, bytes
// changed, 4-byte fields overwritten with extreme values, junk inserted. Every run
// ends within a few seconds, is either rendered (0) or refused (2), and is rendered
// only when the file holds all that it claims.
TEST_F (RenderDamaged, RandomDamageEndsQuicklyAndSucceedsOnlyForWholeAudio)
{
    constexpr double rate = 16000.0;
    constexpr int frames = 4000;
    constexpr int copiesPerKind = 15;
    constexpr double secondsAllowed = 10.0;
    const Kind formats[] = { Kind::wav16, Kind::wavFloat, Kind::aiff24, Kind::flac };

    enum class Damage
    {
        cut,
        bytesChanged,
        extremeField,
        junkInserted
    };
    const Damage damages[] = { Damage::cut, Damage::bytesChanged, Damage::extremeField, Damage::junkInserted };
    // Includes both sides of the signed 32-bit limit, where a size can turn negative or wrap when
    // multiplied.
    const uint32_t extremes[] = { 0u, 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x0000ffffu };

    // The generator's sequence is fixed by the C++ standard but the distribution's is not, so
    // another standard library may damage the files differently.
    std::mt19937 random (20240611);
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap.
    const auto below = [&] (size_t n) { return (size_t) std::uniform_int_distribution<size_t> (0, n - 1) (random); };
    const auto randomByte = [&] { return (uint8_t) below (256); };

    juce::AudioFormatManager formatsManager;
    formatsManager.registerBasicFormats();

    int rendered = 0, refused = 0, index = 0;
    for (const auto format : formats)
    {
        const auto fixture = makeFixture (format, rate, frames);
        const bool isFlac = format == Kind::flac;
        // The smallest header that can come before WAV or AIFF samples.
        const int64_t smallestHeader = format == Kind::aiff24 ? 54 : 44;
        // Fields that matter sit in the header and just after it.
        const auto headerArea =
            std::min (fixture.bytes.size(), (size_t) (isFlac ? fixture.frameEnds.front() : fixture.dataStart) + 64);

        // Four formats, four kinds of damage and 15 copies make 240 runs.
        for (const auto damage : damages)
            for (int copy = 0; copy < copiesPerKind; ++copy)
            {
                auto bytes = fixture.bytes;
                switch (damage)
                {
                    // Keeps between 1 byte and all but one, so a cut file has always lost
                    // something. The check that no cut file renders relies on this.
                    case Damage::cut: bytes.resize (1 + below (bytes.size() - 1)); break;
                    case Damage::bytesChanged:
                        // Makes one to eight changes. XOR with 1 to 255 alters the byte each time,
                        // though two hits on the same byte can cancel out.
                        for (size_t n = 1 + below (8); n > 0; --n)
                            bytes[below (headerArea)] ^= (uint8_t) (1 + below (255));
                        break;
                    case Damage::extremeField:
                        // Aligned to 4 and kept within the header area. The order is little-endian
                        // in all formats, so in AIFF and FLAC 0x7fffffff reads as 0xffffff7f. The
                        // value may already be there, which leaves the file intact and free to
                        // render.
                        putLittleEndian32 (bytes, below (headerArea / 4) * 4, extremes[below (std::size (extremes))]);
                        break;
                    case Damage::junkInserted:
                    {
                        Bytes junk (1 + below (64));
                        for (auto& b : junk)
                            b = randomByte();
                        // The junk goes before an existing byte, possibly the very first, and
                        // never after the last one.
                        bytes.insert (bytes.begin() + (long) below (bytes.size()), junk.begin(), junk.end());
                        break;
                    }
                }

                const auto input = writeBytes ("random" + juce::String (++index) + fixture.extension, bytes);
                const auto output = file ("out.wav");
                const auto run =
                    runProgramWithin ({ SIBILO_RENDER_EXE, input.getFullPathName(), output.getFullPathName(), "--set",
                                        "bypass=1", "--float", "--no-record", "-q" },
                                      file ("log.txt"), secondsAllowed);
                SCOPED_TRACE (input.getFileName() + ": " + run.output);
                ASSERT_FALSE (run.timedOut) << "still running after " << secondsAllowed << " s";
                // A crash or another status fails here, so damage has to end in one of the two
                // planned ways.
                ASSERT_TRUE (run.exitCode == 0 || run.exitCode == 2);

                if (run.exitCode == 2)
                {
                    ++refused;
                    EXPECT_FALSE (output.exists());
                    input.deleteFile();
                    continue;
                }
                ++rendered;
                EXPECT_NE ((int) damage, (int) Damage::cut) << "a cut file rendered";

                // JUCE's own reader says what the damaged header now claims; the fixture's length
                // no longer has to be true after the damage.
                std::unique_ptr<juce::AudioFormatReader> reader (formatsManager.createReaderFor (input));
                ASSERT_NE (reader, nullptr);
                const auto claimed = reader->lengthInSamples;
                const auto out = readAudio (output);
                ASSERT_TRUE (out.valid);
                EXPECT_EQ (out.samples.getNumSamples(), claimed);

                if (isFlac)
                {
                    // Lossless with checksums: a FLAC file that decodes whole is the original.
                    ASSERT_EQ (out.samples.getNumSamples(), frames);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < frames; ++i)
                            ASSERT_EQ (out.samples.getSample (ch, i), fixture.samples.getSample (ch, i));
                }
                else
                {
                    // Uses the channels and bits from the damaged header, since these fields may
                    // have been changed too. An untouched 16-bit file needs 4000 x 4 = 16000
                    // bytes. Subtracting only the smallest header keeps the limit from failing a
                    // file whose header is longer.
                    const auto bytesPerFrame = (int64_t) (reader->numChannels * reader->bitsPerSample / 8);
                    EXPECT_LE (claimed * bytesPerFrame, (int64_t) bytes.size() - smallestHeader)
                        << "claims more than the file can hold";
                }
                output.deleteFile();
                input.deleteFile();
            }
    }
    std::cout << rendered << " rendered, " << refused << " refused\n";
    // Without at least one run of each outcome, the checks of one branch would never have been
    // reached.
    EXPECT_GT (rendered, 0);
    EXPECT_GT (refused, 0);
}
