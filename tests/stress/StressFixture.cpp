/*
 * Hands a case a freshly loaded plug-in in the format under test, or records a failure and returns
 * null, so callers must check before using it.
 */
#include "StressFixture.h"

namespace sibilo::stress
{
std::unique_ptr<StressPlugin> FormatStress::load (double sampleRate, int blockSize)
{
    auto plugin = std::make_unique<StressPlugin> (format(), sampleRate, blockSize);
    if (! plugin->isLoaded())
    {
        ADD_FAILURE() << formatName (format()) << " did not load: " << plugin->loadError();
        return nullptr;
    }
    return plugin;
}

std::string formatTestName (const ::testing::TestParamInfo<Format>& info)
{
    return formatName (info.param);
}
} // namespace sibilo::stress
