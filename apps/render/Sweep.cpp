/*
 * Turns the --sweep texts into the list of renders they ask for, each with its settings and a file
 * name suffix. planSweeps first checks every value by setting it on the scratch state, gathering
 * one Axis per sweep, and then multiplies the axes out into SweepPoints. The file-local helpers
 * make a value fit for a file name, and withNameSuffix puts the finished suffix into an output's
 * name. The scratch state is left holding the last values tried.
 */
#include "render/Sweep.h"

#include "render/ParameterText.h"
#include "render/Refusal.h"

#include <set>

namespace sibilo::render
{
namespace
{
// A value as it goes into a file name: letters, digits, '.', '+' and '-' only, so
// that no value can add a folder, hide the file or need quoting in a shell.
juce::String nameSafe (const juce::String& text)
{
    // A run of other characters becomes a single '-', and the ends are trimmed: "Noise (pink)"
    // gives "Noise-pink-", then "Noise-pink". A leading '-' stays, so a negative number keeps its
    // sign.
    juce::String safe;
    for (auto c : text)
    {
        // The test against 128 drops accented and other non-ASCII letters, which isLetterOrDigit
        // alone would let through.
        const bool keep = juce::CharacterFunctions::isLetterOrDigit (c) && c < 128;
        if (keep || c == '.' || c == '+' || c == '-')
            safe << juce::String::charToString (c);
        else if (! safe.endsWithChar ('-'))
            safe << "-";
    }
    return safe.trimCharactersAtEnd ("-").trimCharactersAtStart (".");
}

// The value's name in the output: a choice's item, on/off for a switch, the number
// as the parameter shows it.
juce::String valueName (const juce::RangedAudioParameter& parameter, float plain)
{
    // The plain value of a choice is its item index, held within the list before it is used to
    // look up the text.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return nameSafe (choice->choices[juce::jlimit (0, choice->choices.size() - 1, juce::roundToInt (plain))]);
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return plain >= 0.5f ? "on" : "off";
    return nameSafe (formatPlainValue (parameter, plain));
}

struct Axis
{
    // Both arrays run in parallel: names[i] is the file name form of assignments[i].
    juce::StringArray assignments;
    juce::StringArray names;
};
} // namespace

std::vector<SweepPoint> planSweeps (juce::AudioProcessorValueTreeState& scratch, const juce::StringArray& sweeps,
                                    const juce::StringArray& settings)
{
    std::set<juce::String> setIds;
    for (const auto& s : settings)
        setIds.insert (s.upToFirstOccurrenceOf ("=", false, false).trim());

    std::vector<Axis> axes;
    std::set<juce::String> sweptIds;
    // A double, checked after each sweep, so the product cannot wrap round and the limit holds
    // before any point is built. Exactly 10000 combinations still pass.
    double combinations = 1.0;
    for (const auto& sweep : sweeps)
    {
        const auto id = sweep.upToFirstOccurrenceOf ("=", false, false).trim();
        auto values = juce::StringArray::fromTokens (sweep.fromFirstOccurrenceOf ("=", false, false), ",", "");
        if (! sweptIds.insert (id).second)
            refuse ("--sweep " + id + " is given twice; list all its values in one --sweep");
        if (setIds.count (id) != 0)
            refuse (id + " is both set (--set) and swept (--sweep)");

        Axis axis;
        std::set<float> seen;
        for (const auto& value : values)
        {
            if (value.trim().isEmpty())
                refuse ("--sweep " + id + " has an empty value");
            const auto applied = setParameterFromText (scratch, id, value);
            // Compares the values as applied, not as typed, so two spellings of one value count as
            // a repeat.
            if (! seen.insert (applied.applied).second)
                refuse ("--sweep " + id + " gives the value " + applied.appliedText + " twice");
            axis.assignments.add (id + "=" + value.trim());
            // Dereferencing getParameter relies on setParameterFromText having refused an unknown
            // ID just above.
            axis.names.add (id + "=" + valueName (*scratch.getParameter (id), applied.applied));
        }
        combinations *= axis.assignments.size();
        if (combinations > maximumSweepRenders)
            refuse ("the sweeps make more than " + juce::String (maximumSweepRenders) + " renders per input");
        axes.push_back (axis);
    }

    // Starts from one empty point, since starting from none would leave nothing to extend. Sweeps
    // bands=8,16 and carrier=Sine,Saw grow the list from 1 to 2 to 4 points, in the order 8/Sine,
    // 8/Saw, 16/Sine, 16/Saw.
    std::vector<SweepPoint> points (1);
    for (const auto& axis : axes)
    {
        std::vector<SweepPoint> extended;
        for (const auto& point : points)
            for (int i = 0; i < axis.assignments.size(); ++i)
            {
                auto next = point;
                next.assignments.add (axis.assignments[i]);
                next.nameSuffix << "_" << axis.names[i];
                extended.push_back (next);
            }
        points = std::move (extended);
    }
    return points;
}

juce::File withNameSuffix (const juce::File& output, const juce::String& suffix)
{
    // Only the last extension is split off: "take.1.wav" with "_bands=8" becomes
    // "take.1_bands=8.wav".
    return output.getSiblingFile (output.getFileNameWithoutExtension() + suffix + output.getFileExtension());
}
} // namespace sibilo::render
