/*
 * Turns each entry of the engine's parameter table into the JUCE parameter class that fits its
 * kind, keeping the table's order, and supplies the band gain identifiers as JUCE strings.
 */
#include "processor/ParameterLayout.h"

#include <memory>

namespace sibilo
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    const juce::ParameterID id { juce::String (spec.id), parameterVersionHint };
    const juce::String name (spec.name);

    switch (spec.kind)
    {
        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, name, (int) spec.minimum, (int) spec.maximum,
                                                              (int) spec.defaultValue);
        case ParameterKind::toggle:
            // Table defaults are numbers, so a toggle starts on from 0.5 upwards.
            return std::make_unique<juce::AudioParameterBool> (id, name, spec.defaultValue >= 0.5f);
        case ParameterKind::choice:
        {
            juce::StringArray items;
            for (const auto& item : spec.choices)
                items.add (juce::String (item));
            // The default is the index of an item, not its text.
            return std::make_unique<juce::AudioParameterChoice> (id, name, items, (int) spec.defaultValue);
        }
        // Decimals leave the switch for the return below, which also gives every path a value.
        case ParameterKind::decimal: break;
    }
    return std::make_unique<juce::AudioParameterFloat> (
        id, name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew), spec.defaultValue);
}
} // namespace

juce::String bandGainId (int bandNumber)
{
    return juce::String (bandGainParameterId (bandNumber));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterTable())
        layout.add (makeParameter (spec));
    return layout;
}
} // namespace sibilo
