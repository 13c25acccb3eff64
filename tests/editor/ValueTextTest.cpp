/*
 * Checks the text shown for control values and how typed text becomes a value again. Two tables
 * drive the one-argument formatters and the parsers, so a new case there is one row; functions
 * that also take a language index or several values are checked directly. Bandwidth is the least
 * obvious scale: text shows a ratio to the reference at 100, and the ends at 0 and 200 are words.
 * The cases share no state and can run in any order.
 */
#include "editor/text/ValueText.h"

#include <gtest/gtest.h>

using namespace sibilo;

namespace
{
struct FormatCase
{
    const char* what;
    juce::String (*format) (double);
    double value;
    const char* expected;
};

// The table holds pointers to functions of one double, so this adapter fixes the language index at
// 0.
juce::String bandwidthInEnglish (double v)
{
    return formatBandwidth (v, 0);
}

// The unit is chosen from the unrounded value: 999.6 stays in the Hz branch and only then rounds
// to 1000. The bandwidth ratio doubles every 10 units above 100, so 150 gives 2^5 = 32, but every
// 33.3 units below it, so 86.2 gives 2^(-13.8 * 0.03) = 0.751.
const FormatCase formatCases[] = {
    { "frequency below 1 kHz", formatFrequency, 140.0, "140 Hz" },
    { "frequency that rounds up to 1 kHz", formatFrequency, 999.6, "1000 Hz" },
    { "frequency below 10 kHz", formatFrequency, 8000.0, "8.00k Hz" },
    { "frequency from 10 kHz", formatFrequency, 44100.0, "44.1k Hz" },
    { "bandwidth below reference", bandwidthInEnglish, 86.2, "0.751x" },
    { "bandwidth at reference", bandwidthInEnglish, 100.0, "1.00x" },
    { "bandwidth above reference", bandwidthInEnglish, 150.0, "32.00x" },
    { "bandwidth just below open", bandwidthInEnglish, 199.9, "1016.93x" },
    { "bandwidth at narrow end", bandwidthInEnglish, 0.0, "Narrow" },
    { "bandwidth at open end", bandwidthInEnglish, 200.0, "Open" },
    { "band gain at silence", formatBandGain, -60.0, "-inf" },
    { "band gain just above silence", formatBandGain, -59.9, "-59.9" },
    { "band gain", formatBandGain, -12.5, "-12.5" },
    { "band gain at 0 dB", formatBandGain, 0.0, "0.0" },
    { "bit depth", formatBitDepth, 32.0, "32.0 bit" },
};

struct ParseCase
{
    const char* what;
    double (*parse) (const juce::String&);
    const char* text;
    double expected;
};

// Parsers accept both shorthand and the full shown text, units included. Half the reference is one
// halving, 1 / 0.03 = 33.33 units below 100, so "0.5" must give about 66.67.
const ParseCase parseCases[] = {
    { "kHz shorthand", parseFrequency, "8k", 8000.0 },
    { "the shown text", parseFrequency, "8.00k Hz", 8000.0 },
    { "capital K", parseFrequency, "8K", 8000.0 },
    { "plain Hz", parseFrequency, "440", 440.0 },
    { "narrow word", parseBandwidth, "narrow", 0.0 },
    { "narrow word, Chinese", parseBandwidth, "最窄", 0.0 },
    { "narrow word, Japanese", parseBandwidth, "最狭", 0.0 },
    { "open word", parseBandwidth, "open", 200.0 },
    { "half the reference width", parseBandwidth, "0.5", 100.0 - 1.0 / 0.03 },
    { "the reference width", parseBandwidth, "1.00x", 100.0 },
    { "32 times the reference", parseBandwidth, "32x", 150.0 },
    { "minus infinity", parseBandGain, "-inf", -60.0 },
    { "infinity in any case", parseBandGain, "-INF dB", -60.0 },
    { "a gain", parseBandGain, "-12.5", -12.5 },
    { "the automatic word", parseNumber, "Auto", 0.0 },
    { "a delay", parseNumber, "12.5 ms", 12.5 },
};
} // namespace

TEST (EditorValueText, FormatsValues)
{
    for (const auto& c : formatCases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.what;
}

TEST (EditorValueText, ParsesTypedValues)
{
    // The words include Chinese and Japanese, so the bytes must be decoded as UTF-8. The small
    // tolerance covers results that are not exact in binary, such as 100 - 1 / 0.03.
    for (const auto& c : parseCases)
        EXPECT_NEAR (c.parse (juce::String::fromUTF8 (c.text)), c.expected, 1.0e-9) << c.what << ": " << c.text;
}

// The words at the ends of the scales and the automatic budget in every language;
// an index from a foreign state reads English.
TEST (EditorValueText, WordsFollowTheLanguage)
{
    struct Case
    {
        int language;
        const char* narrow;
        const char* open;
        const char* automatic;
    };
    const Case cases[] = { { 0, "Narrow", "Open", "Auto" },
                           { 1, "最窄", "全开", "自动" },
                           { 2, "最狭", "全開", "自動" },
                           { 7, "Narrow", "Open", "Auto" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (formatBandwidth (0.0, c.language), juce::String::fromUTF8 (c.narrow)) << c.language;
        EXPECT_EQ (formatBandwidth (200.0, c.language), juce::String::fromUTF8 (c.open)) << c.language;
        EXPECT_EQ (formatLowDelay (0.0, c.language), juce::String::fromUTF8 (c.automatic)) << c.language;
    }
    // Only the word for 0 is translated; a real delay keeps its digits and "ms" in Chinese too.
    EXPECT_EQ (formatLowDelay (12.34, 1), "12.3 ms");
}

// What a shown text reads back as: the knobs keep their value through their own text.
TEST (EditorValueText, ShownBandwidthReadsBackNearItsValue)
{
    // Rounding the ratio limits the precision: 25.0 gives 0.2102, is shown as 0.210 and reads back
    // as about 24.95, which is why the tolerance is 0.1.
    for (const double value : { 25.0, 86.2, 100.0, 120.0, 190.0 })
        EXPECT_NEAR (parseBandwidth (formatBandwidth (value, 0)), value, 0.1) << value;
}

TEST (EditorValueText, BankLabels)
{
    // Bands are numbered from zero inside and from one on screen, padded to two digits; 127 takes
    // three.
    EXPECT_EQ (formatBandNumber (0), "01");
    EXPECT_EQ (formatBandNumber (8), "09");
    EXPECT_EQ (formatBandNumber (9), "10");
    EXPECT_EQ (formatBandNumber (127), "128");

    EXPECT_EQ (formatCentreLabel (140.2), "140");
    EXPECT_EQ (formatCentreLabel (999.6), "1000");
    EXPECT_EQ (formatCentreLabel (1234.0), "1.2k");

    EXPECT_EQ (faderTooltip (99.94, 141.26, 0),
               "99.9 - 141.3 Hz / Drag across bands to draw gains; double-click: 0 dB.");
}

TEST (EditorValueText, AnalysisAndLatencyLines)
{
    EXPECT_EQ (analysisLine (true, 12.3f, 512, 0), "LF analysis 12.3 ms / 512 taps");
    EXPECT_EQ (analysisLine (true, 12.3f, 512, 2), juce::String::fromUTF8 ("低域解析 12.3 ms / 512 タップ"));
    // Without the LF analysis the line ignores the milliseconds and taps passed in.
    EXPECT_EQ (analysisLine (false, 12.3f, 512, 0), "Filter bank (IIR)");
    EXPECT_EQ (analysisLine (false, 12.3f, 512, 1), juce::String::fromUTF8 ("滤波器组 (IIR)"));

    // 512 samples / 48000 Hz = 10.67 ms, shown with one decimal.
    EXPECT_EQ (latencyLine (512, 48000.0), "PDC 10.7 ms");
    EXPECT_EQ (latencyLine (0, 44100.0), "PDC 0.0 ms");
    EXPECT_EQ (latencyLine (480, 0.0), "PDC 10.0 ms"); // an unprepared host counts as 48 kHz
}
