/*
 * Pins down the parameters a freshly built processor offers a host: their order, IDs, names,
 * classes, ranges, defaults and displayed text. Each test builds its own SibiloProcessor and
 * changes nothing in it, so the values read are still the defaults. The order test goes by host
 * index through the two helpers; the others look parameters up by ID. Most expected values are
 * written out as literals, so a change to the layout needs a matching change here.
 */
#include "processor/ParameterLayout.h"
#include "processor/SibiloProcessor.h"

#include <gtest/gtest.h>

using namespace sibilo;

namespace
{
// The processor's list holds base-class pointers, so the cast is needed to reach the ID.
juce::RangedAudioParameter& parameterAt (SibiloProcessor& p, int index)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
    EXPECT_NE (parameter, nullptr) << "index " << index;
    return *parameter;
}

juce::String idAt (SibiloProcessor& p, int index)
{
    return parameterAt (p, index).getParameterID();
}
} // namespace

TEST (ProcessorParameters, HostOrderIsFixed)
{
    SibiloProcessor p;
    // Stops the test on a mismatch, because the indices below only make sense for a list of the
    // expected length.
    ASSERT_EQ (p.getParameters().size(), parameterCount);

    // Lists the parameters outside the band gains one by one, plus the first and last gain of each
    // run; the loop further down fills in the bands between.
    const std::pair<int, const char*> order[] = {
        { 0, "bands" },       { 1, "start" },         { 2, "end" },         { 3, "inputWidth" },
        { 4, "outputWidth" }, { 5, "attack" },        { 6, "release" },     { 7, "gain" },
        { 8, "bypass" },      { 9, "bandGain1" },     { 18, "bandGain10" }, { 72, "bandGain64" },
        { 73, "mode" },       { 74, "fftSize" },      { 75, "fftFrame" },   { 76, "carrier" },
        { 77, "fftLowMs" },   { 78, "sampleRate" },   { 79, "bitDepth" },   { 80, "carrierBandwidth" },
        { 81, "bandGain65" }, { 144, "bandGain128" },
    };
    for (const auto& [index, id] : order)
        EXPECT_EQ (idAt (p, index), juce::String (id)) << "index " << index;

    // Every band number appears once, with its own name and no leading zeros.
    for (int n = 1; n <= 128; ++n)
    {
        // The band gains lie in two runs with eight other parameters, 73 to 80, between them. Band
        // 64 is at 8 + 64 = 72 and band 65 at 16 + 65 = 81, so inserting a parameter in front of
        // either run breaks this formula.
        const int index = n <= 64 ? 8 + n : 16 + n;
        EXPECT_EQ (idAt (p, index), "bandGain" + juce::String (n));
        EXPECT_EQ (parameterAt (p, index).getName (100), "Band " + juce::String (n) + " level");
    }
    EXPECT_EQ (parameterAt (p, 18).getName (100), "Band 10 level");

    for (auto* parameter : p.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        // JUCE's Audio Unit wrapper uses the version hint when it orders parameters, so a
        // differing hint could move a parameter there even if this list stayed the same.
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->getParameterID();
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), juce::String());
    }
}

TEST (ProcessorParameters, NamesClassesRangesAndDefaults)
{
    SibiloProcessor p;
    enum Kind
    {
        Int,
        Float,
        Bool,
        Choice
    };
    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        // In plain units, not normalised. For a Choice these are indices, so five entries give a
        // range of 0 to 4.
        float start, end, step, defaultValue;
    };
    const Row rows[] = {
        { "bands", "Bands", Int, 1, 128, 1, 22 },
        { "start", "Minimum channel frequency", Float, 20, 20000, 1, 140 },
        { "end", "Maximum channel frequency", Float, 20, 20000, 1, 8000 },
        { "inputWidth", "Input width", Float, 0, 200, 1, 100 },
        { "outputWidth", "Noise width", Float, 0, 200, 1, 60 },
        { "attack", "Attack", Float, 0.5f, 100, 0.1f, 0.5f },
        { "release", "Release", Float, 5, 500, 1, 6 },
        { "gain", "Output gain", Float, -36, 12, 0.1f, -3 },
        { "bypass", "Bypass", Bool, 0, 1, 1, 0 },
        { "bandGain37", "Band 37 level", Float, -60, 12, 0.1f, 0 },
        { "mode", "Processing mode", Choice, 0, 1, 1, 0 },
        { "fftSize", "Legacy FFT size (ignored)", Choice, 0, 4, 1, 3 },
        { "fftFrame", "FFT resolution", Choice, 0, 5, 1, 2 },
        { "carrier", "Carrier waveform", Choice, 0, 6, 1, 0 },
        { "fftLowMs", "FFT low-frequency delay", Float, 0, 500, 0.1f, 0 },
        { "sampleRate", "Internal sample rate", Float, 8000, 384000, 1, 384000 },
        { "bitDepth", "Output bit depth", Float, 4, 32, 0.1f, 32 },
        { "carrierBandwidth", "Carrier bandwidth", Float, 0, 200, 0.1f, 86.2f },
        { "bandGain128", "Band 128 level", Float, -60, 12, 0.1f, 0 },
    };

    for (const auto& row : rows)
    {
        auto* parameter = p.parameters.getParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        EXPECT_EQ (parameter->getName (100), juce::String (row.name));

        // The kind picks which cast counts; the other three clauses are false at once. A parameter
        // with the right range but the wrong class therefore still fails.
        const bool classMatches =
            (row.kind == Int && dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
            || (row.kind == Float && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            || (row.kind == Bool && dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            || (row.kind == Choice && dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr);
        EXPECT_TRUE (classMatches) << row.id;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start) << row.id;
        EXPECT_FLOAT_EQ (range.end, row.end) << row.id;
        EXPECT_FLOAT_EQ (range.interval, row.step) << row.id;
        // The default is stored normalised, so it is converted back first: bands gives 21/127,
        // which becomes 22 again. The raw value on the next line is already in plain units.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue) << row.id;
        EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue (row.id)->load(), row.defaultValue) << row.id;
    }

    // The order of the strings matters as much as their text, since the parameter's value is an
    // index: the fftFrame default of 2 means "512 Fine".
    const auto choices = [&p] (const char* id) {
        return dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id))->choices;
    };
    EXPECT_EQ (choices ("mode"), juce::StringArray ({ "Filter bank (IIR)", "Spectral (FFT)" }));
    EXPECT_EQ (choices ("fftSize"), juce::StringArray ({ "2048", "4096", "8192", "16384", "32768" }));
    EXPECT_EQ (choices ("fftFrame"),
               juce::StringArray ({ "128 Fast", "256 Balanced", "512 Fine", "1024", "2048", "4096" }));
    EXPECT_EQ (choices ("carrier"), juce::StringArray ({ "Pink noise", "Fixed-seed pink", "Sine", "Triangle", "Square",
                                                         "Sawtooth", "Half sine (DC-free)" }));
}

TEST (ProcessorParameters, SkewedCentresAndNormalisedDefaults)
{
    SibiloProcessor p;
    // The plain value at the middle of the host's control. On an unskewed range it is the
    // arithmetic mean, for gain (-36 + 12) / 2 = -12; a skewed one has a chosen centre, so start
    // gives 1000 and not 10010.
    const auto valueAtHalf = [&p] (const char* id) { return p.parameters.getParameter (id)->convertFrom0to1 (0.5f); };

    EXPECT_NEAR (valueAtHalf ("start"), 1000.0f, 1.0f);
    EXPECT_NEAR (valueAtHalf ("end"), 1000.0f, 1.0f);
    EXPECT_NEAR (valueAtHalf ("attack"), 10.0f, 0.05f);
    EXPECT_NEAR (valueAtHalf ("release"), 80.0f, 1.0f);
    EXPECT_NEAR (valueAtHalf ("fftLowMs"), 50.0f, 0.05f);
    EXPECT_NEAR (valueAtHalf ("sampleRate"), 48000.0f, 1.0f);
    EXPECT_FLOAT_EQ (valueAtHalf ("gain"), -12.0f);
    EXPECT_FLOAT_EQ (valueAtHalf ("bandGain5"), -24.0f);
    EXPECT_FLOAT_EQ (valueAtHalf ("carrierBandwidth"), 100.0f);
    EXPECT_FLOAT_EQ (valueAtHalf ("inputWidth"), 100.0f);

    // Normalised defaults, which a change of range or skew moves even when the plain default stays
    // put. Gain is linear: (-3 + 36) / 48 = 0.6875. Start is skewed to centre on 1000, an exponent
    // of about 0.23, so 140 gives (120 / 19980)^0.23, about 0.3085.
    const std::pair<const char*, float> defaults[] = {
        { "bands", 21.0f / 127.0f },
        { "start", 0.3085f },
        { "end", 0.8098f },
        { "release", 0.1024f },
        { "gain", 0.6875f },
        { "bandGain1", 0.8333f },
        { "carrierBandwidth", 0.431f },
        { "sampleRate", 1.0f },
        { "bitDepth", 1.0f },
        { "attack", 0.0f },
    };
    for (const auto& [id, normalised] : defaults)
        EXPECT_NEAR (p.parameters.getParameter (id)->getDefaultValue(), normalised, 1e-4f) << id;
}

TEST (ProcessorParameters, HostTextIsTheFrameworkDefault)
{
    SibiloProcessor p;
    // getText takes the normalised value, hence getValue() and not the plain one. The decimals
    // follow the step: 1 prints "140", 0.1 prints "-3.0".
    const auto text = [&p] (const char* id) {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->getText (parameter->getValue(), 100);
    };
    EXPECT_EQ (text ("start"), "140");
    EXPECT_EQ (text ("gain"), "-3.0");
    EXPECT_EQ (text ("carrier"), "Pink noise");
    EXPECT_EQ (text ("bands"), "22");
}
