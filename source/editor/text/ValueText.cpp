/*
 * Turns control values into the texts shown for them and typed texts back into values. The parse
 * functions accept what their format partners write, including words such as "-inf", and return
 * the value as the display rounded it rather than the original. Words go through localised() with
 * the language index. Parsed numbers are not clamped to a range here.
 */
#include "editor/text/ValueText.h"

#include "editor/text/LocalisedTexts.h"

#include <cmath>

namespace sibilo
{
namespace
{
// The bandwidth scale: 100 is the reference width; each step below narrows it by
// 0.03 octave, each step above widens it by 0.1 octave, so 0 is about 1/8 of the
// reference and 200 about 1024 times it.
constexpr double referenceBandwidth = 100.0;
constexpr double narrowingOctavesPerStep = 0.03;
constexpr double wideningOctavesPerStep = 0.1;
constexpr double openBandwidth = 200.0;

constexpr double silentBandGainDb = -60.0;
constexpr double fallbackSampleRate = 48000.0;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

juce::String formatFrequency (double hz)
{
    // Gives "440 Hz" for 440, "1.23k Hz" for 1234 and "12.3k Hz" for 12345.
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 2 : 1) + "k Hz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

double parseFrequency (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    // A k anywhere in the text means thousands, so "1.5k" and "1.50k Hz" both read as 1500.
    return text.containsIgnoreCase ("k") ? value * 1000.0 : value;
}

juce::String formatBandwidth (double value, int languageIndex)
{
    if (value <= 0.0)
        return localised (Texts::narrow, languageIndex);
    if (value >= openBandwidth)
        return localised (Texts::open, languageIndex);

    // At 50 the factor is 2 to the power -1.5, shown as "0.354x"; at 110 it is 2 to the power 1,
    // shown as "2.00x".
    const auto octavesPerStep = value <= referenceBandwidth ? narrowingOctavesPerStep : wideningOctavesPerStep;
    const auto factor = std::pow (2.0, (value - referenceBandwidth) * octavesPerStep);
    return juce::String (factor, value < referenceBandwidth ? 3 : 2) + "x";
}

double parseBandwidth (const juce::String& text)
{
    if (text.containsIgnoreCase ("narrow") || text.contains (utf8 (Texts::narrow.chinese))
        || text.contains (utf8 (Texts::narrow.japanese)))
        return 0.0;

    const auto factor = text.getDoubleValue();
    // Text without a number reads as 0, so "Open" and its translations arrive here. The test also
    // keeps log2 away from 0.
    if (factor <= 0.0)
        return openBandwidth;

    const auto octavesPerStep = factor <= 1.0 ? narrowingOctavesPerStep : wideningOctavesPerStep;
    // Undoes formatBandwidth: "2.00x" gives 100 + 1 / 0.1 = 110.
    return referenceBandwidth + std::log2 (factor) / octavesPerStep;
}

juce::String formatBandGain (double db)
{
    if (db <= silentBandGainDb)
        return "-inf";
    return juce::String (db, 1);
}

double parseBandGain (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return silentBandGainDb;
    return text.getDoubleValue();
}

juce::String formatLowDelay (double ms, int languageIndex)
{
    if (ms == 0.0)
        return localised (Texts::automatic, languageIndex);
    return juce::String (ms, 1) + " ms";
}

juce::String formatBitDepth (double bits)
{
    return juce::String (bits, 1) + " bit";
}

double parseNumber (const juce::String& text)
{
    // "Auto" reads as 0, the value formatLowDelay shows as that word.
    return text.getDoubleValue();
}

juce::String formatBandNumber (int bandIndex)
{
    // Index 0 becomes "01" and 127 becomes "128"; the padding only widens single digits.
    return juce::String (bandIndex + 1).paddedLeft ('0', 2);
}

juce::String formatCentreLabel (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + "k";
    return juce::String (juce::roundToInt (hz));
}

juce::String faderTooltip (double lowerEdgeHz, double upperEdgeHz, int languageIndex)
{
    return juce::String (lowerEdgeHz, 1) + " - " + juce::String (upperEdgeHz, 1) + " Hz / "
           + localised (Texts::Tooltips::drawingHint, languageIndex);
}

juce::String analysisLine (bool spectralMode, float spectralDelayMs, int spectralTaps, int languageIndex)
{
    if (! spectralMode)
        return localised (Texts::modeItems[0], languageIndex);

    return localised (Texts::analysisPrefix, languageIndex) + juce::String (spectralDelayMs, 1) + " ms / "
           + juce::String (spectralTaps) + localised (Texts::tapsUnit, languageIndex);
}

juce::String latencyLine (int latencySamples, double sampleRate)
{
    // Avoids dividing by 0; with the fallback rate, 480 samples show as "PDC 10.0 ms".
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    return "PDC " + juce::String ((double) latencySamples * 1000.0 / rate, 1) + " ms";
}
} // namespace sibilo
