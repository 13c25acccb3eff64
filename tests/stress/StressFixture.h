#pragma once

#include "AudioThread.h"
#include "StressPlugin.h"

#include <gtest/gtest.h>

#include <memory>

namespace sibilo::stress
{
// A case run once per plug-in format, with an audio thread of its own.
class FormatStress : public ::testing::TestWithParam<Format>
{
protected:
    Format format() const { return GetParam(); }

    // Loads the plug-in; the case fails if it cannot.
    std::unique_ptr<StressPlugin> load (double sampleRate = 48000.0, int blockSize = 512);

    AudioThread audio;
};

std::string formatTestName (const ::testing::TestParamInfo<Format>& info);
} // namespace sibilo::stress

#define SIBILO_FOR_BOTH_FORMATS(Suite)                                                                                 \
    INSTANTIATE_TEST_SUITE_P (Formats, Suite,                                                                          \
                              ::testing::Values (::sibilo::stress::Format::vst3, ::sibilo::stress::Format::lv2),       \
                              ::sibilo::stress::formatTestName)
