/*
 * Checks the parameter table from both ends: its defaults, once converted to engine settings, and
 * the way its entries map onto the floats of the raw record.
 */
#include "engine/settings/ParameterTable.h"
#include "engine/settings/SettingsLayers.h"

#include <gtest/gtest.h>

using namespace sibilo;

// The raw record built from the table's defaults is what a fresh plug-in runs with.
TEST (EngineParameterTable, DefaultsConvertToTheFreshPluginsSettings)
{
    const auto s = convertSettings (defaultRawValues());
    EXPECT_EQ (s.bandCount, 22);
    EXPECT_EQ (s.startHz, 140.0f);
    EXPECT_EQ (s.endHz, 8000.0f);
    EXPECT_FLOAT_EQ (s.inputWidth, 1.0f);
    EXPECT_FLOAT_EQ (s.outputWidth, 0.6f);
    EXPECT_EQ (s.attackMs, 0.5f);
    EXPECT_EQ (s.releaseMs, 6.0f);
    EXPECT_EQ (s.outputGainDb, -3.0f);
    EXPECT_FALSE (s.bypass);
    EXPECT_FALSE (s.spectralMode);
    EXPECT_EQ (s.carrier, CarrierType::pinkNoise);
    EXPECT_EQ (s.carrierBandwidth, 86.2f);
    EXPECT_EQ (s.fftOrder, 9);
    EXPECT_EQ (s.fftLowMs, 0.0f);
    EXPECT_EQ (s.requestedRateHz, 384000.0f);
    EXPECT_EQ (s.bitDepth, 32.0f);
    for (float g : s.bandGainDb)
        EXPECT_EQ (g, 0.0f);
}

// Every parameter but the legacy FFT size feeds exactly one raw value.
TEST (EngineParameterTable, EveryRawValueHasOneParameter)
{
    const auto& table = parameterTable();
    ASSERT_EQ ((int) table.size(), parameterCount);

    // The test uses this record just for the addresses that rawSlot returns into it, not for its
    // values.
    RawParameterValues probe;
    std::vector<const float*> slots;
    for (const auto& p : table)
    {
        const float* slot = p.rawSlot (probe);
        EXPECT_EQ (slot == nullptr, p.id == ParameterIds::fftSize) << p.id;
        if (slot != nullptr)
        {
            EXPECT_EQ (std::count (slots.begin(), slots.end(), slot), 0) << p.id;
            slots.push_back (slot);
        }
    }
    // No slot repeats, so reaching as many slots as the record holds floats means that none is
    // left without a parameter.
    EXPECT_EQ (slots.size(), sizeof (RawParameterValues) / sizeof (float));

    // From band 10 to 65 the index grows by 63, not 55, so one fixed offset cannot turn a band
    // number into an index.
    EXPECT_EQ (parameterIndex ("bandGain10"), 18);
    EXPECT_EQ (parameterIndex ("bandGain65"), 81);
    EXPECT_EQ (parameterIndex ("nonsense"), -1);
}
