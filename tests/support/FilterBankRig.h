/*
 * Builds a filter bank engine from the default or given settings and runs the voice core over a
 * whole signal with it, without a pipeline or processor around it. A test makes settings, passes
 * them to preparedEngine() and gives the engine to runCore(), which uses the settings stored in
 * the engine.
 */
#pragma once

#include "engine/core/VoiceCore.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/settings/ParameterTable.h"
#include "engine/settings/SettingsLayers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace sibilo::testing
{
inline constexpr double filterBankTestRate = 48000.0;

inline EngineSettings defaultSettings()
{
    return convertSettings (defaultRawValues());
}

inline std::unique_ptr<FilterBankEngine> preparedEngine (const EngineSettings& s, double rate = filterBankTestRate)
{
    auto engine = std::make_unique<FilterBankEngine>();
    prepareFilterBankEngine (*engine, s, rate);
    return engine;
}

// Runs the core over a mono signal in chunks of 256 and returns the left output.
inline std::vector<float> runCore (FilterBankEngine& engine, const std::vector<float>& input,
                                   float* bandPeaks = nullptr)
{
    float peaks[maxBands] = {};
    // The context points at this copy, which therefore has to outlive the loop.
    EngineSettings settings = engine.settings;
    VoiceCoreContext context;
    context.filterBank = &engine;
    context.bandPeaks = bandPeaks != nullptr ? bandPeaks : peaks;
    context.settings = &settings;
    // Half the number of levels at the bit depth: 16 bits give 2^15 = 32768.
    context.quantiserScale = std::exp2 (settings.bitDepth - 1.0);

    std::vector<float> out (input.size());
    // The last chunk may be shorter: 600 samples run as 256, 256 and 88. Both channels get the
    // same input, and the right result is dropped.
    for (size_t start = 0; start < input.size(); start += 256)
    {
        const auto n = std::min<size_t> (256, input.size() - start);
        float left[256], right[256];
        for (size_t j = 0; j < n; ++j)
            left[j] = right[j] = input[start + j];
        runVoiceCore (context, left, right, (int) n);
        std::copy (left, left + n, out.begin() + (long) start);
    }
    return out;
}
} // namespace sibilo::testing
