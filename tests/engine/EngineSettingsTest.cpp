/*
 * Follows settings from raw parameter values to a running pipeline. The first tests call
 * convertSettings directly and check its rounding, fallbacks and clamps. The others put settings
 * into a fake host and let the pipeline take them up through prepare, applySettings or reset, then
 * read the outcome from the pipeline's view and from what the host received. Settings have to be
 * in the host before prepare, since prepare works from them.
 */
#include "engine/settings/SettingsLayers.h"
#include "support/FakePipelineHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
constexpr float floatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (EngineSettingsSnapshot, RoundsStartEndAndReleaseHalfAwayFromZero)
{
    // The ties tell rounding rules apart: half to even would turn 140.5 into 140, and adding 0.5
    // and flooring would turn -2.5 into -2.
    const std::pair<float, float> cases[] = {
        { 140.5f, 141.0f }, { 140.49f, 140.0f }, { 8000.5f, 8001.0f }, { 5.5f, 6.0f },
        { 6.4999f, 6.0f },  { -2.5f, -3.0f },    { 20.0f, 20.0f },
    };
    for (const auto& [in, out] : cases)
    {
        auto raw = defaultRawValues();
        // The value -3 comes through for a frequency as well, so this step only rounds these three
        // fields. The filter bank applies its own limits later.
        raw.start = raw.end = raw.release = in;
        const auto s = convertSettings (raw);
        EXPECT_EQ (s.startHz, out) << in;
        EXPECT_EQ (s.endHz, out) << in;
        EXPECT_EQ (s.releaseMs, out) << in;
    }
}

TEST (EngineSettingsSnapshot, NonFiniteValuesTakeTheirFallbacks)
{
    auto raw = defaultRawValues();
    raw.start = floatNaN;
    // An infinity counts as invalid, not as very large: it takes the fallback of 8000 and is not
    // clamped to an upper limit.
    raw.end = inf;
    raw.release = -inf;
    raw.carrierBandwidth = floatNaN;
    raw.fftLowMs = inf;
    raw.sampleRate = floatNaN;
    raw.bitDepth = -inf;
    raw.bands = floatNaN;
    raw.carrier = floatNaN;
    raw.fftFrame = inf;

    const auto s = convertSettings (raw);
    EXPECT_EQ (s.startHz, 140.0f);
    EXPECT_EQ (s.endHz, 8000.0f);
    EXPECT_EQ (s.releaseMs, 6.0f);
    EXPECT_EQ (s.carrierBandwidth, 100.0f);
    EXPECT_EQ (s.fftLowMs, 0.0f);
    // The fallback is the highest rate, and a host running at or below it is then not resampled.
    EXPECT_EQ (s.requestedRateHz, 384000.0f);
    EXPECT_EQ (s.bitDepth, 32.0f);
    EXPECT_EQ (s.bandCount, 0); // the engines clamp it
    EXPECT_EQ (s.carrier, CarrierType::pinkNoise);
    EXPECT_EQ (s.fftOrder, 7);
}

TEST (EngineSettingsSnapshot, ConversionsAndClamps)
{
    auto raw = defaultRawValues();
    // The band count is cut off, not rounded like the frequencies, so 22.9 stays at 22.
    raw.bands = 22.9f;
    raw.inputWidth = 150.0f;
    raw.outputWidth = 60.0f;
    raw.carrier = 9.0f;
    raw.carrierBandwidth = 250.0f;
    raw.fftLowMs = -3.0f;
    raw.sampleRate = 1000.0f;
    raw.bitDepth = 2.0f;
    // Switches turn on at exactly 0.5, so bypass is on here while mode at 0.49 stays off.
    raw.bypass = 0.5f;
    raw.mode = 0.49f;
    raw.bandGain[9] = -7.5f;

    const auto s = convertSettings (raw);
    EXPECT_EQ (s.bandCount, 22);
    EXPECT_FLOAT_EQ (s.inputWidth, 1.5f);
    EXPECT_FLOAT_EQ (s.outputWidth, 0.6f);
    EXPECT_EQ (s.carrier, CarrierType::halfSine);
    EXPECT_EQ (s.carrierBandwidth, 200.0f);
    EXPECT_EQ (s.fftLowMs, 0.0f);
    EXPECT_EQ (s.requestedRateHz, 8000.0f);
    EXPECT_EQ (s.bitDepth, 4.0f);
    EXPECT_TRUE (s.bypass);
    EXPECT_FALSE (s.spectralMode);
    EXPECT_EQ (s.bandGainDb[9], -7.5f);

    for (int index = -2; index <= 8; ++index)
    {
        raw.fftFrame = (float) index;
        // The index is limited to 0 to 5, giving orders 7 to 12, that is frames of 128 to 4096
        // samples.
        EXPECT_EQ (convertSettings (raw).fftOrder, 7 + std::clamp (index, 0, 5)) << index;
    }
}

TEST (EngineSettingsApply, RatesRatiosTapsAndLatency)
{
    struct Case
    {
        double hostRate;
        float requestedRate;
        double internalRate;
        int tapCount;
        int latency;
    };
    // The internal rate is the lower of host and requested rate, with an invalid host rate read as
    // 48000 and a host rate above 384000 limited to it. The tap counts fit 64 x host / internal,
    // rounded up, plus 2: 48000 to 47999 gives 65 + 2 = 67. Latency is the tap count less 2 when
    // resampling, otherwise 0.
    const Case cases[] = {
        { 48000.0, 8000.0f, 8000.0, 386, 384 },
        { 48000.0, 47999.0f, 47999.0, 67, 65 },
        { 44100.0, 384000.0f, 44100.0, 66, 0 },
        { 44100.0, 22050.0f, 22050.0, 130, 128 },
        { std::numeric_limits<double>::quiet_NaN(), 384000.0f, 48000.0, 66, 0 },
        { 1.0e6, 384000.0f, 384000.0, 66, 0 },
    };

    for (const auto& c : cases)
    {
        PipelineRig rig;
        rig.host.settings.requestedRateHz = c.requestedRate;
        rig.prepare (c.hostRate);
        EXPECT_EQ (rig.pipeline.view().internalRate, c.internalRate) << c.hostRate << " " << c.requestedRate;
        EXPECT_EQ (rig.pipeline.view().tapCount, c.tapCount);
        EXPECT_EQ (rig.host.latency, c.latency);
        EXPECT_EQ (rig.pipeline.view().resampling, c.latency > 0);
        EXPECT_EQ (rig.published.internalRateHz.load(), (float) c.internalRate);
    }

    PipelineRig rig;
    rig.host.settings.requestedRateHz = 8000.0f;
    rig.prepare (48000.0);
    EXPECT_DOUBLE_EQ (rig.pipeline.view().ratio, 1.0 / 6.0);
    EXPECT_EQ (rig.pipeline.view().historyLength, 512);
}

TEST (EngineSettingsApply, BuffersAreSizedByDoublingForTheHostRate)
{
    PipelineRig rig;
    rig.prepare (48000.0);
    EXPECT_EQ (rig.pipeline.view().historyLength, 512);        // 64 * 6 + 8 = 392
    EXPECT_EQ (rig.pipeline.view().dryDelayCapacity, 32768);   // 0.6 * 48000 + 256 = 29056
    EXPECT_EQ (rig.pipeline.view().spectral.ringLength, 2048); // 32768 / 32 + 4 = 1028

    PipelineRig fast;
    fast.prepare (384000.0);
    // The same sums at 384 kHz are 64 * 48 + 8 = 3080, 0.6 * 384000 + 256 = 230656 and 262144 / 32
    // + 4 = 8196, each raised to the next power of two.
    EXPECT_EQ (fast.pipeline.view().historyLength, 4096);
    EXPECT_EQ (fast.pipeline.view().dryDelayCapacity, 262144);
    EXPECT_EQ (fast.pipeline.view().spectral.ringLength, 16384);
}

TEST (EngineSettingsApply, LatencyIsReportedOnlyWhenItChanges)
{
    PipelineRig rig;
    rig.host.settings.requestedRateHz = 8000.0f;
    rig.prepare (48000.0);
    EXPECT_EQ (rig.host.latencyReports, 1);

    // Neither applying equal settings nor a reset changes the latency, so the host must not be
    // told again.
    rig.pipeline.applySettings (rig.host.settings);
    rig.pipeline.reset();
    EXPECT_EQ (rig.host.latencyReports, 1);

    rig.host.settings.spectralMode = true;
    rig.pipeline.applySettings (rig.host.settings);
    EXPECT_EQ (rig.host.latencyReports, 2);
    // Spectral mode adds its own delay on top of the resampler's 384 samples.
    EXPECT_GT (rig.host.latency, 384);
}

TEST (EngineSettingsApply, SeedsComeFromTheCounterUnlessFixed)
{
    PipelineRig rig (1000u);
    rig.prepare (48000.0);
    const uint32_t afterPrepare = rig.pipeline.view().seedCounter;
    EXPECT_EQ (afterPrepare, 1000u + 0x9E3779B9u);

    rig.pipeline.reset();
    // Each prepare or reset takes one step of the counter in unsigned arithmetic. This second step
    // passes 2^32 and wraps to 1013905242, which is well defined.
    EXPECT_EQ (rig.pipeline.view().seedCounter, afterPrepare + 0x9E3779B9u);

    rig.host.settings.carrier = CarrierType::fixedSeedPink;
    // The reset picks up the new carrier from the host without an applySettings call. The fixed
    // seed leaves the counter where it was.
    rig.pipeline.reset();
    EXPECT_EQ (rig.pipeline.view().seedCounter, afterPrepare + 0x9E3779B9u);
    EXPECT_EQ (rig.pipeline.view().filterBank.banks[0].carriers.channel[0].noiseState[0], 0x7A1DBFFAu);
    EXPECT_EQ (rig.pipeline.view().filterBank.banks[0].carriers.channel[1].noiseState[0], 0x3D5F2BAFu);
}
