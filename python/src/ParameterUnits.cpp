/*
 * Looks up the unit to show beside a parameter's value, by the parameter's ID.
 */
#include "ParameterUnits.h"

#include "engine/settings/ParameterTable.h"

#include <map>

namespace sibilo::python
{
std::string parameterUnit (const std::string& id)
{
    namespace ids = ParameterIds;
    static const std::map<std::string, std::string> units {
        { ids::start, "Hz" },
        { ids::end, "Hz" },
        { ids::inputWidth, "%" },
        { ids::outputWidth, "%" },
        { ids::attack, "ms" },
        { ids::release, "ms" },
        { ids::gain, "dB" },
        { ids::fftLowMs, "ms" },
        { ids::sampleRate, "Hz" },
        { ids::bitDepth, "bits" },
        { ids::carrierBandwidth, "%" },
    };
    // The per-band gains are matched by prefix, so an ID such as bandGain3 gives dB without a
    // table entry of its own.
    if (id.rfind ("bandGain", 0) == 0)
        return "dB";
    const auto found = units.find (id);
    return found == units.end() ? std::string() : found->second;
}
} // namespace sibilo::python
