#include "processor/ParameterLayout.h"

#include <memory>

namespace sibilo
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID idOf (const juce::String& id)
{
    return { id, parameterVersionHint };
}

// Skews that place the named centre value at normalised 0.5, as setSkewForCentre yields them.
constexpr float skewCentre1000Hz = 0.22990455f;
constexpr float skewCentre10Ms = 0.2950987f;
constexpr float skewCentre80Ms = 0.36731407f;
constexpr float skewCentre50Ms = 0.30102998f;
constexpr float skewCentre48kHz = 0.30934268f;

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float start, float end,
               float step, float skew, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name,
                                                             juce::NormalisableRange<float> (start, end, step, skew),
                                                             defaultValue));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& items,
                int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (id), name, items, defaultIndex));
}

void addBandGains (Layout& layout, int first, int last)
{
    for (int n = first; n <= last; ++n)
        addFloat (layout, bandGainId (n), "Band " + juce::String (n) + " level", -60.0f, 12.0f, 0.1f, 1.0f, 0.0f);
}
} // namespace

juce::String bandGainId (int bandNumber)
{
    return "bandGain" + juce::String (bandNumber);
}

juce::StringArray modeChoices()
{
    return { "Filter bank (IIR)", "Spectral (FFT)" };
}

juce::StringArray fftSizeChoices()
{
    return { "2048", "4096", "8192", "16384", "32768" };
}

juce::StringArray fftFrameChoices()
{
    return { "128 Fast", "256 Balanced", "512 Fine", "1024", "2048", "4096" };
}

juce::StringArray carrierChoices()
{
    return { "Pink noise", "Fixed-seed pink", "Sine", "Triangle", "Square", "Sawtooth", "Half sine (DC-free)" };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = ParameterIds;
    Layout layout;

    layout.add (std::make_unique<juce::AudioParameterInt> (idOf (id::bands), "Bands", 1, 128, 22));
    addFloat (layout, id::start, "Minimum channel frequency", 20.0f, 20000.0f, 1.0f, skewCentre1000Hz, 140.0f);
    addFloat (layout, id::end, "Maximum channel frequency", 20.0f, 20000.0f, 1.0f, skewCentre1000Hz, 8000.0f);
    addFloat (layout, id::inputWidth, "Input width", 0.0f, 200.0f, 1.0f, 1.0f, 100.0f);
    addFloat (layout, id::outputWidth, "Noise width", 0.0f, 200.0f, 1.0f, 1.0f, 60.0f);
    addFloat (layout, id::attack, "Attack", 0.5f, 100.0f, 0.1f, skewCentre10Ms, 0.5f);
    addFloat (layout, id::release, "Release", 5.0f, 500.0f, 1.0f, skewCentre80Ms, 6.0f);
    addFloat (layout, id::gain, "Output gain", -36.0f, 12.0f, 0.1f, 1.0f, -3.0f);
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id::bypass), "Bypass", false));

    addBandGains (layout, 1, 64);

    addChoice (layout, id::mode, "Processing mode", modeChoices(), 0);
    addChoice (layout, id::fftSize, "Legacy FFT size (ignored)", fftSizeChoices(), 3);
    addChoice (layout, id::fftFrame, "FFT resolution", fftFrameChoices(), 2);
    addChoice (layout, id::carrier, "Carrier waveform", carrierChoices(), 0);
    addFloat (layout, id::fftLowMs, "FFT low-frequency delay", 0.0f, 500.0f, 0.1f, skewCentre50Ms, 0.0f);
    addFloat (layout, id::sampleRate, "Internal sample rate", 8000.0f, 384000.0f, 1.0f, skewCentre48kHz, 384000.0f);
    addFloat (layout, id::bitDepth, "Output bit depth", 4.0f, 32.0f, 0.1f, 1.0f, 32.0f);
    addFloat (layout, id::carrierBandwidth, "Carrier bandwidth", 0.0f, 200.0f, 0.1f, 1.0f, 86.2f);

    addBandGains (layout, 65, 128);

    return layout;
}
} // namespace sibilo
