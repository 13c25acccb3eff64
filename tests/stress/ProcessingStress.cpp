// Processing as careless hosts do it: every common and some absurd sample rates, any
// block size, blocks of varying size (0 among them) and longer than announced,
// preparation without release, reset mid-stream. The output is made of normal numbers
// only and the audio thread calls nothing it must not.

#include "HostedParameters.h"
#include "StressFixture.h"
#include "StressOptions.h"
#include "StressSignals.h"
#include "StressSummary.h"

#include <algorithm>
#include <iostream>

using namespace sibilo::stress;

namespace
{
class Processing : public FormatStress
{
protected:
    // Noise through the plug-in in blocks of the given sizes (repeated), on the audio thread.
    void run (StressPlugin& plugin, const std::vector<int>& blockSizes, int totalSamples, ProblemLog& log,
              const std::string& where)
    {
        audio.run ([&] {
            std::mt19937 random (17);
            const int longest = *std::max_element (blockSizes.begin(), blockSizes.end());
            juce::AudioBuffer<float> buffer (2, std::max (longest, 1));
            int done = 0;
            for (size_t b = 0; done < totalSamples; ++b)
            {
                const int n = blockSizes[b % blockSizes.size()];
                resizeWithoutAllocating (buffer, n);
                fillNoise (buffer, random, 0.7f);
                log.check (plugin.process (buffer),
                           where + ", block " + std::to_string (b) + " of " + std::to_string (n));
                done += std::max (n, 1);
            }
        });
    }
};

int samplesFor (double rate, int blockSize)
{
    const double seconds = StressOptions::get().full ? 0.5 : 0.1;
    return std::max (3 * blockSize, (int) (rate * seconds));
}
} // namespace

// Common rates, and odd ones the engine clamps (8000 Hz is its floor, 1234.5678 Hz
// below it, 400 kHz above its ceiling), with every block size from 1 to 4096.
TEST_P (Processing, EveryRateAndBlockSize)
{
    const double rates[] = { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 8000, 1234.5678, 400000 };
    const int blockSizes[] = { 1, 7, 64, 256, 1000, 2048, 4096 };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    ProblemLog log;
    for (const double rate : rates)
        for (const int blockSize : blockSizes)
        {
            plugin->prepare (rate, blockSize);
            run (*plugin, { blockSize }, samplesFor (rate, blockSize), log,
                 std::to_string (rate) + " Hz, blocks of " + std::to_string (blockSize));
            StressSummary::get().noteRateAndBlockSize (formatName (format()), rate, blockSize);
        }
    EXPECT_EQ (log.count(), 0) << log.text();
}

// Blocks of every size from 0 to past what the host announced, in a shuffled order,
// and blocks many times longer than announced.
TEST_P (Processing, VaryingBlocksIncludingEmptyAndLongerThanAnnounced)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ProblemLog log;

    constexpr int announced = 256;
    std::vector<int> sizes { 0, 1, 255, 256, 257, 0, 31, 512, 3, 0, 1000, 129 };
    std::mt19937 random (5);
    for (int i = 0; i < 40; ++i)
        sizes.push_back (std::uniform_int_distribution<int> (0, 2 * announced) (random));

    for (const auto& [mode, bands] : { std::pair { 0.0f, 0.2f }, std::pair { 1.0f, 0.6f } })
    {
        plugin->prepare (48000.0, announced);
        for (const auto& p : matchParameters (plugin->plugin()))
        {
            if (p.spec->id == "mode")
                plugin->setParameter (*p.parameter, mode);
            if (p.spec->id == "bands")
                plugin->setParameter (*p.parameter, bands);
        }
        run (*plugin, sizes, 48000, log, mode > 0 ? "spectral" : "filter bank");
        run (*plugin, { 4096, 8192, 777 }, 48000, log, "longer than announced");
    }
    EXPECT_EQ (log.count(), 0) << log.text();
}

// What hosts do between blocks: a new rate without releasing first, reset while
// playing, release and a new preparation.
TEST_P (Processing, RateChangeResetAndReleaseMidStream)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ProblemLog log;

    plugin->prepare (44100.0, 512);
    run (*plugin, { 512 }, 22050, log, "first preparation");

    plugin->prepare (96000.0, 333); // no releaseResources in between
    run (*plugin, { 333 }, 48000, log, "after a new rate without release");

    plugin->plugin().reset();
    run (*plugin, { 333 }, 48000, log, "after a reset mid-stream");

    plugin->plugin().releaseResources();
    plugin->prepare (48000.0, 64);
    run (*plugin, { 64 }, 24000, log, "after release and a new preparation");

    EXPECT_EQ (log.count(), 0) << log.text();
}

// After loud noise the output must fall to exactly 0 within a few seconds of silence
// and stay there, without a subnormal number on the way: for the filter bank, the
// spectral analysis at its longest frame, a resampled low internal rate and tone
// carriers. The band level followers fall by 1/e per release time and are flushed at
// 1e-12, so the longest release (500 ms) takes about 14 s to reach exact silence.
TEST_P (Processing, SilenceAfterLoudNoiseBecomesExactZero)
{
    struct Setting
    {
        const char* id;
        double plain;
    };
    struct Case
    {
        std::vector<Setting> settings;
        double allowedSeconds;
    };
    const Case cases[] = {
        { {}, 3.0 },
        { { { "mode", 1 }, { "fftFrame", 5 } }, 3.0 },
        { { { "sampleRate", 8000 }, { "bands", 64 } }, 3.0 },
        { { { "carrier", 2 }, { "mode", 1 }, { "fftFrame", 0 } }, 3.0 },
        { { { "release", 500 }, { "mode", 1 } }, 16.0 },
    };

    for (const auto& [settings, allowedSeconds] : cases)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        plugin->prepare (rate, blockSize);
        std::string name = "defaults";
        for (const auto& p : matchParameters (plugin->plugin()))
            for (const auto& s : settings)
                if (p.spec->id == s.id)
                {
                    plugin->setParameter (*p.parameter, normalisedValue (format(), *p.spec, s.plain));
                    name = (name == "defaults" ? "" : name + ", ") + s.id + " " + std::to_string (s.plain);
                }

        ProblemLog log;
        const int loudBlocks = (int) rate / blockSize;
        const int silentBlocks = (int) ((allowedSeconds + 3.0) * rate / blockSize);
        int lastNonZeroBlock = -1;
        audio.run ([&] {
            std::mt19937 random (3);
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int b = 0; b < loudBlocks + silentBlocks; ++b)
            {
                if (b < loudBlocks)
                    fillNoise (buffer, random, 1.0f);
                else
                    buffer.clear();
                log.check (plugin->process (buffer), "block " + std::to_string (b));
                if (buffer.getMagnitude (0, blockSize) != 0.0f)
                    lastNonZeroBlock = b;
            }
        });

        const double secondsToSilence = (lastNonZeroBlock + 1 - loudBlocks) * blockSize / rate;
        EXPECT_EQ (log.count(), 0) << name << log.text();
        EXPECT_LT (secondsToSilence, allowedSeconds)
            << name << ": not exactly 0 until " << secondsToSilence << " s into the silence";
        std::cout << formatName (format()) << ", " << name << ": exactly 0 after " << secondsToSilence << " s\n";
    }
}

SIBILO_FOR_BOTH_FORMATS (Processing);
