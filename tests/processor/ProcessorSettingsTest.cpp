/*
 * Checks the way from parameters to the engine settings, and from the settings to the latency the
 * host is told.
 */
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace sibilo;
using namespace sibilo::testing;

TEST (EngineSettingsSnapshot, ProcessorReadsEveryParameter)
{
    SibiloProcessor p;
    setParameter (p, "bands", 40.0f);
    setParameter (p, "start", 210.0f);
    setParameter (p, "mode", 1.0f);
    setParameter (p, "fftFrame", 5.0f);
    setParameter (p, "carrier", 4.0f);
    setParameter (p, "bandGain100", -12.5f);
    setParameter (p, "sampleRate", 22050.0f);

    // Parameters left alone must show their defaults, and several fields change form on the way:
    // fftFrame 5 becomes order 12 (2^12 = 4096), bandGain100 lands at index 99, and an output
    // width of 60 percent becomes 0.6.
    const auto s = p.snapshotSettings();
    EXPECT_EQ (s.bandCount, 40);
    EXPECT_EQ (s.startHz, 210.0f);
    EXPECT_EQ (s.endHz, 8000.0f);
    EXPECT_TRUE (s.spectralMode);
    EXPECT_EQ (s.fftOrder, 12);
    EXPECT_EQ (s.carrier, CarrierType::square);
    EXPECT_FLOAT_EQ (s.bandGainDb[99], -12.5f);
    EXPECT_EQ (s.requestedRateHz, 22050.0f);
    EXPECT_FLOAT_EQ (s.carrierBandwidth, 86.2f);
    EXPECT_FLOAT_EQ (s.outputWidth, 0.6f);
    EXPECT_EQ (s.releaseMs, 6.0f);
}

TEST (EngineSettingsApply, ProcessorReportsTheLatencyToTheHost)
{
    struct Case
    {
        float sampleRate;
        float mode;
        int latency;
    };
    // Latencies are in samples at the host's 48 kHz, so 384 is 8 ms. The parameters are set before
    // prepareToPlay, which must already report the matching figure, and reset() must not alter it.
    for (const auto& c : { Case { 384000.0f, 0.0f, 0 }, Case { 8000.0f, 0.0f, 384 }, Case { 384000.0f, 1.0f, 1516 } })
    {
        SibiloProcessor p;
        setParameter (p, "sampleRate", c.sampleRate);
        setParameter (p, "mode", c.mode);
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.sampleRate << " " << c.mode;
        p.reset();
        EXPECT_EQ (p.getLatencySamples(), c.latency);
    }
}
