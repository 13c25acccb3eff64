/*
 * Pairs a hosted plug-in's parameters with their table rows and converts between the host's 0 to 1
 * and plain units. Both conversions test for skew alike, so that one undoes the other, up to
 * rounding.
 */
#include "HostedParameters.h"

#include <algorithm>
#include <cmath>

namespace sibilo::stress
{
std::vector<HostedParameter> matchParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<HostedParameter> matched;
    for (auto* parameter : plugin.getParameters())
    {
        // JUCE's LV2 hosting offers the enable port (named "Bypass") as a parameter too:
        // the host's bypass, not one of the plug-in's.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID().startsWith ("sym:"))
                continue;

        // A parameter whose name is in no row is dropped silently.
        for (const auto& spec : parameterTable())
            if (parameter->getName (200) == juce::String (spec.name))
                matched.push_back ({ parameter, &spec });
    }
    return matched;
}

double plainValue (hosttest::Format format, const ParameterSpec& spec, float normalised)
{
    const double v = std::clamp ((double) normalised, 0.0, 1.0);
    const double span = (double) spec.maximum - spec.minimum;
    const bool skewed = format == hosttest::Format::vst3 && spec.kind == ParameterKind::decimal && spec.skew != 1.0f;
    // For a decimal from 0 to 100 with skew 0.5, a VST3 value of 0.5 gives 0.5^2 = 0.25, so 25;
    // LV2 gives 50.
    const double plain = spec.minimum + span * (skewed ? std::pow (v, 1.0 / spec.skew) : v);
    return spec.kind == ParameterKind::decimal ? plain : std::round (plain);
}

float normalisedValue (hosttest::Format format, const ParameterSpec& spec, double plain)
{
    const double span = (double) spec.maximum - spec.minimum;
    const double linear = std::clamp ((plain - spec.minimum) / span, 0.0, 1.0);
    const bool skewed = format == hosttest::Format::vst3 && spec.kind == ParameterKind::decimal && spec.skew != 1.0f;
    // With the same bounds and skew, a plain 25 goes back to VST3 as 0.25^0.5 = 0.5.
    return (float) (skewed ? std::pow (linear, (double) spec.skew) : linear);
}

double plainStep (const ParameterSpec& spec)
{
    // A decimal whose step is 0 also gets 1.
    return spec.kind == ParameterKind::decimal && spec.step > 0.0f ? spec.step : 1.0;
}
} // namespace sibilo::stress
