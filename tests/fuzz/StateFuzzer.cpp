// libFuzzer target for reading saved states: whatever bytes a host or a damaged project
// hands the plug-in, reading must neither crash, hang nor read out of bounds, and what
// it gives the parameter tree must be what loading relies on. That the audio path then
// copes is checked by the state tests, which replay this fuzzer's corpus through the
// whole processor.
//
//   sibilo_state_fuzzer -runs=N DIR          fuzzes from the corpus in DIR

#include "engine/settings/ParameterTable.h"
#include "processor/StatePersistence.h"

#include <cstdlib>
#include <set>

namespace
{
// After migration: every band gain of 1..128 and every later parameter present, no band
// gain beyond the last band, a band count that is a whole number of bands.
void checkMigrated (const juce::ValueTree& tree)
{
    std::set<juce::String> ids;
    for (const auto& child : tree)
        ids.insert (child.getProperty ("id").toString());

    for (int n = 1; n <= sibilo::maxBands; ++n)
        if (ids.count (juce::String (sibilo::bandGainParameterId (n))) == 0)
            std::abort();
    for (const char* later : { sibilo::ParameterIds::mode, sibilo::ParameterIds::carrier,
                               sibilo::ParameterIds::carrierBandwidth, sibilo::ParameterIds::bitDepth })
        if (ids.count (later) == 0)
            std::abort();

    for (const auto& id : ids)
        if (id.startsWith ("bandGain")
            && sibilo::StatePersistence::leadingInteger (id.substring (8)) > sibilo::maxBands)
            std::abort();

    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == sibilo::ParameterIds::bands)
        {
            const auto count = (double) child.getProperty ("value");
            if (! (count >= 1.0 && count <= sibilo::maxBands && count == (double) (int) count))
                std::abort();
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto loaded = sibilo::StatePersistence::readState (data, (int64_t) size);
    if (! loaded)
        return 0;

    checkMigrated (loaded->tree);
    const auto language = (int) loaded->language;
    if (language < 0 || language >= sibilo::uiLanguageCount)
        std::abort();
    return 0;
}
