#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace sibilo::render
{
// What a setting from text ended up as. The value may differ from the text when the
// parameter snaps to its step (a gain of -6.04 becomes -6.0).
struct AppliedSetting
{
    juce::String id;
    float requested = 0.0f;
    float applied = 0.0f;
    juce::String appliedText;

    bool wasAdjusted() const;
};

// Sets one parameter from its plain value as the editor shows it: a number within the
// range for numbers, 0/1/on/off/true/false for switches, an index or the item text
// for choices (a choice's first word is enough when it is unambiguous, "512" for
// "512 Fine"). Throws Refusal naming the parameter and what it accepts.
AppliedSetting setParameterFromText (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                     const juce::String& valueText);

// The same from "ID=VALUE".
AppliedSetting applySetting (juce::AudioProcessorValueTreeState& state, const juce::String& assignment);

// A number in plain C syntax filling the whole text (white space around it allowed);
// nothing for anything else, including infinities and NaN.
std::optional<double> parseNumber (const juce::String& text);

// The plain value as text with as many decimals as the parameter's step has;
// choices as their index and item text.
juce::String formatPlainValue (const juce::RangedAudioParameter& parameter, float plainValue);

// The plain value as formatPlainValue shows it, as a number (a choice's index, 0 or 1
// for a switch): what the list shows and a render's record holds.
double shownPlainValue (const juce::RangedAudioParameter& parameter, float plainValue);

// What the parameter accepts, for messages and the list: a range, or the choices.
juce::String describeAccepted (const juce::RangedAudioParameter& parameter);

// Every parameter in host order, one line each: index, ID, current value, name,
// default and range or choices, under a heading line.
juce::String listParameters (const juce::AudioProcessor& processor);
} // namespace sibilo::render
