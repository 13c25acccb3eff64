/*
 * Turns text into parameter values and parameter values into text. A setting is split at its
 * equals sign, its ID is looked up, and the parameter's class decides how the value text is read;
 * the resulting plain value is set in normalised form and read back to see what the parameter
 * kept. Text that does not fit throws Refusal before the parameter is touched. In the other
 * direction formatPlainValue makes the text, and the list and the number for records are derived
 * from it, so they agree.
 */
#include "render/ParameterText.h"

#include "render/Refusal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sibilo::render
{
namespace
{
// Takes the negated decimal logarithm of the step, rounded up: 0.05 gives 1.301 and so 2 decimals.
// The small subtraction keeps a step of 0.1 at 1 decimal should its logarithm come out a hair
// above 1. A step of zero, a continuous range, gets 3.
int decimalsForStep (float step)
{
    if (step >= 1.0f)
        return 0;
    if (step <= 0.0f)
        return 3;
    return juce::jlimit (0, 6, (int) std::ceil (-std::log10 (step) - 1.0e-6));
}

juce::String numberText (double value, int decimals)
{
    if (decimals == 0)
        return juce::String (juce::roundToInt (value));
    return juce::String (value, decimals);
}

// At most nine digits are taken, since 999999999 fits a 32-bit int and ten digits may not. A sign
// alone leaves no digits and gives nothing.
std::optional<int> parseWholeNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getIntValue();
}

juce::String label (const juce::RangedAudioParameter& p)
{
    return p.getParameterID() + " (\"" + p.getName (100) + "\")";
}

[[noreturn]] void refuseValue (const juce::RangedAudioParameter& p, const juce::String& problem)
{
    refuse (label (p) + ": " + problem + "; it takes " + describeAccepted (p));
}

// Tries the whole item text, then a first word that only one item has, then the index. Text goes
// first so that "512" finds an item "512 Fine", and an item whose text is a number wins over the
// index of the same number.
float choiceIndexFromText (const juce::AudioParameterChoice& choice, const juce::String& text)
{
    const auto wanted = text.trim();
    const auto& items = choice.choices;

    for (int i = 0; i < items.size(); ++i)
        if (items[i].equalsIgnoreCase (wanted))
            return (float) i;

    int firstWordMatch = -1;
    int firstWordMatches = 0;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].upToFirstOccurrenceOf (" ", false, false).equalsIgnoreCase (wanted))
        {
            firstWordMatch = i;
            ++firstWordMatches;
        }
    if (firstWordMatches == 1)
        return (float) firstWordMatch;

    if (const auto index = parseWholeNumber (wanted); index && *index >= 0 && *index < items.size())
        return (float) *index;

    refuseValue (choice, "\"" + text + "\" is not one of its choices");
}

float boolFromText (const juce::RangedAudioParameter& p, const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "1" || t == "on" || t == "true")
        return 1.0f;
    if (t == "0" || t == "off" || t == "false")
        return 0.0f;
    refuseValue (p, "\"" + text + "\" is not a switch value");
}

float numberFromText (const juce::RangedAudioParameter& p, const juce::String& text, bool wholeNumbers)
{
    const auto value = parseNumber (text);
    if (! value)
        refuseValue (p, "\"" + text + "\" is not a number");
    if (wholeNumbers && *value != std::floor (*value))
        refuseValue (p, "\"" + text + "\" is not a whole number");

    // Out-of-range values are refused here because the conversion to 0..1 would clamp them
    // silently. NaN would pass both comparisons, but parseNumber has already turned it away.
    const auto& range = p.getNormalisableRange();
    if (*value < range.start || *value > range.end)
        refuseValue (p, text.trim() + " is out of range");
    return (float) *value;
}

// Suggests the ID the user probably meant: same letters in another case, or the
// only ID that starts with what was typed.
juce::String suggestionFor (const juce::AudioProcessor& processor, const juce::String& id)
{
    juce::StringArray startsWith;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto candidate = ranged->getParameterID();
            if (candidate.equalsIgnoreCase (id))
                return candidate;
            // Every ID starts with the empty string, so an empty ID must not collect candidates.
            if (id.isNotEmpty() && candidate.startsWithIgnoreCase (id))
                startsWith.add (candidate);
        }
    return startsWith.size() == 1 ? startsWith[0] : juce::String();
}
} // namespace

bool AppliedSetting::wasAdjusted() const
{
    // The tolerance absorbs float rounding from the trip through 0..1: 1e-6 up to a magnitude of
    // 1, then growing with the request, so 0.001 at 1000. A request of -6.04 kept as -6.0 differs
    // by 0.04 and counts as adjusted.
    return std::abs (applied - requested) > 1.0e-6f * juce::jmax (1.0f, std::abs (requested));
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;

    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (trimmed.c_str(), &end);
    // Stopping short of the end means trailing text, as in "12abc"; strtod itself accepts "inf"
    // and "nan", hence the finite test.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

AppliedSetting setParameterFromText (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                     const juce::String& valueText)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
    {
        juce::String message = "unknown parameter ID \"" + id + "\"";
        if (const auto suggestion = suggestionFor (state.processor, id); suggestion.isNotEmpty())
            message << "; did you mean \"" << suggestion << "\"?";
        else
            message << " (--list shows every ID)";
        throw Refusal (message.toStdString());
    }

    float plain = 0.0f;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        plain = choiceIndexFromText (*choice, valueText);
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        plain = boolFromText (*parameter, valueText);
    else
        plain = numberFromText (*parameter, valueText, dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr);

    // The conversion snaps to the parameter's step, so the value it really holds has to be read
    // back below.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));

    AppliedSetting result;
    result.id = id;
    result.requested = plain;
    result.applied = parameter->convertFrom0to1 (parameter->getValue());
    result.appliedText = formatPlainValue (*parameter, result.applied);
    return result;
}

AppliedSetting applySetting (juce::AudioProcessorValueTreeState& state, const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        throw Refusal (("--set needs ID=VALUE, got \"" + assignment + "\"").toStdString());

    // Only the first equals sign separates, so the value may contain others. The value keeps its
    // white space here; the converters trim it.
    return setParameterFromText (state, assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                 assignment.fromFirstOccurrenceOf ("=", false, false));
}

juce::String formatPlainValue (const juce::RangedAudioParameter& parameter, float plainValue)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const int index = juce::jlimit (0, choice->choices.size() - 1, juce::roundToInt (plainValue));
        return juce::String (index) + " \"" + choice->choices[index] + "\"";
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return plainValue >= 0.5f ? "1 (on)" : "0 (off)";

    return numberText (plainValue, decimalsForStep (parameter.getNormalisableRange().interval));
}

double shownPlainValue (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // Reading the leading number of the shown text yields the index of a choice and 1 from "1
    // (on)", and rounds a number just as it is displayed.
    return formatPlainValue (parameter, plainValue).getDoubleValue();
}

juce::String describeAccepted (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        juce::StringArray items;
        for (int i = 0; i < choice->choices.size(); ++i)
            items.add (juce::String (i) + " \"" + choice->choices[i] + "\"");
        return "one of " + items.joinIntoString (", ") + " (index or text)";
    }
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "0/1, on/off or true/false";

    const auto& range = parameter.getNormalisableRange();
    const int decimals = decimalsForStep (range.interval);
    auto text = numberText (range.start, decimals) + " to " + numberText (range.end, decimals);
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return text + " (whole numbers)";
    if (range.interval > 0.0f)
        text << " in steps of " << numberText (range.interval, decimals);
    return text;
}

juce::String listParameters (const juce::AudioProcessor& processor)
{
    // The heading and the rows share these widths so that the columns line up. Padding does not
    // cut longer text; it pushes the later columns right.
    const auto row = [] (const juce::String& index, const juce::String& id, const juce::String& value,
                         const juce::String& name, const juce::String& defaultText, const juce::String& accepted) {
        return index.paddedLeft (' ', 3) + "  " + id.paddedRight (' ', 17) + " " + value.paddedRight (' ', 24) + " "
               + name.paddedRight (' ', 34) + " " + defaultText.paddedRight (' ', 24) + " " + accepted + "\n";
    };

    juce::String text = row ("#", "ID", "Value", "Name", "Default", "Accepts");
    const auto& parameters = processor.getParameters();
    // The number shown is the position among all parameters, so one skipped by the cast leaves a
    // gap and does not shift the rest.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = dynamic_cast<const juce::RangedAudioParameter*> (parameters[i]))
            text << row (juce::String (i), p->getParameterID(),
                         formatPlainValue (*p, p->convertFrom0to1 (p->getValue())), p->getName (100),
                         formatPlainValue (*p, p->convertFrom0to1 (p->getDefaultValue())), describeAccepted (*p));
    return text;
}
} // namespace sibilo::render
