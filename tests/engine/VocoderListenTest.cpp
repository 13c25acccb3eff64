#include "support/FakePipelineHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
// Renders a mono signal through the pipeline in blocks and returns the left output.
std::vector<float> render (PipelineRig& rig, const std::vector<float>& input, int blockSize = 512)
{
    std::vector<float> out;
    out.reserve (input.size());
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = std::min ((size_t) blockSize, input.size() - start);
        std::vector<float> left (input.begin() + (long) start, input.begin() + (long) (start + n));
        std::vector<float> right = left;
        rig.process (left, right);
        out.insert (out.end(), left.begin(), left.end());
    }
    return out;
}

struct ModeCase
{
    const char* name;
    bool spectral;
    int32_t carrier;
};
} // namespace

class EngineListen : public ::testing::TestWithParam<ModeCase>
{
};

// The output's band energies follow the input's: loud input bands are loud in the
// output, bands with no input energy stay quiet.
TEST_P (EngineListen, OutputBandsFollowTheInputSpectrum)
{
    const auto mode = GetParam();
    const double rate = 48000.0;
    PipelineRig rig;
    rig.host.settings.spectralMode = mode.spectral;
    rig.host.settings.carrier = (CarrierType) mode.carrier;
    rig.prepare (rate);

    const auto input = speechLike (rate, (int) (2.0 * rate));
    const auto output = render (rig, input);
    const int skip = (int) (0.1 * rate);

    struct Band
    {
        double lo, hi;
    };
    const Band bands[] = { { 150, 300 }, { 600, 900 }, { 1800, 2400 }, { 4500, 6500 }, { 11000, 14000 } };
    std::vector<double> inDb, outDb;
    for (const auto& b : bands)
    {
        inDb.push_back (10.0 * std::log10 (bandPower (input, b.lo, b.hi, rate, skip) + 1e-30));
        outDb.push_back (10.0 * std::log10 (bandPower (output, b.lo, b.hi, rate, skip) + 1e-30));
        std::printf ("%s band %6.0f..%6.0f Hz: in %7.1f dB, out %7.1f dB\n", mode.name, b.lo, b.hi, inDb.back(),
                     outDb.back());
    }

    for (float x : output)
        ASSERT_TRUE (std::isfinite (x));

    // Inside the vocoder's range every band keeps its level relative to the others
    // within a few dB; above the range the output is far below the loud bands.
    double meanOffset = 0.0;
    for (int b = 0; b < 4; ++b)
        meanOffset += (outDb[(size_t) b] - inDb[(size_t) b]) / 4.0;
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (outDb[(size_t) b] - inDb[(size_t) b], meanOffset, 4.0) << "band " << b;
    EXPECT_LT (outDb[4], outDb[3] - 20.0);

    // In time: the middle of a pause is far quieter than the middle of a vowel.
    const int syllable = (int) (0.25 * rate);
    const int window = syllable / 4;
    const double vowel = rms (output.data() + 4 * syllable + syllable / 2 - window / 2, window);
    const double pause = rms (output.data() + 5 * syllable + syllable / 2 - window / 2, window);
    std::printf ("%s vowel rms %.3g, pause rms %.3g\n", mode.name, vowel, pause);
    EXPECT_GT (vowel, 100.0 * pause);
}

INSTANTIATE_TEST_SUITE_P (Modes, EngineListen,
                          ::testing::Values (ModeCase { "filterbank-pink", false, 0 },
                                             ModeCase { "filterbank-saw", false, 5 },
                                             ModeCase { "spectral-pink", true, 0 }),
                          [] (const auto& testInfo) {
                              return std::string (testInfo.param.spectral ? "Spectral" : "FilterBank")
                                     + std::to_string (testInfo.param.carrier);
                          });
