// The rotary row: eight knobs attached to their parameters, except the sample-rate
// knob, which shows the internal rate within the project's rate and is bound by hand.
#include "editor/KnobRow.h"
#include "editor/SibiloEditor.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/SibiloLookAndFeel.h"
#include "editor/text/ValueText.h"
#include "processor/SibiloProcessor.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
constexpr float rotaryStartAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float rotaryEndAngle = 2.8f * juce::MathConstants<float>::pi;

// The sample-rate knob spans the parameter's lowest rate up to the project's rate.
double lowestKnobRate()
{
    return parameterTable()[(size_t) parameterIndex (ParameterIds::sampleRate)].minimum;
}
constexpr double unpreparedProjectRate = 48000.0;

double plainDefault (const juce::RangedAudioParameter& p)
{
    return (double) p.convertFrom0to1 (p.getDefaultValue());
}

// The project's rate as the knob sees it: a host that has not prepared yet counts as 48 kHz.
double projectRateFor (double hostRate)
{
    return hostRate > 0.0 ? hostRate : unpreparedProjectRate;
}

// The knob's top never meets its bottom.
double knobMaximumFor (double projectRate)
{
    return std::max (projectRate, lowestKnobRate() + 1.0);
}
} // namespace

void SibiloEditor::setUpKnobs()
{
    for (int k = 0; k < knobCount; ++k)
    {
        auto& knob = knobs[(size_t) k];
        const juce::String id (KnobRow::parameterIds[(size_t) k]);
        knob.setName (id);
        knob.setComponentID (id);
        addAndMakeVisible (knob);
        colourTextBox (knob);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, EditorLayout::knobTextBox.width,
                              EditorLayout::knobTextBox.height);
        knob.setRotaryParameters (rotaryStartAngle, rotaryEndAngle, true);

        if (k == KnobRow::sampleRate)
            continue; // bound by hand below, its text functions too

        knob.setDoubleClickReturnValue (true, plainDefault (parameter (id)));
        knobAttachments[(size_t) k] = std::make_unique<SliderAttachment> (owner.parameters, id, knob);

        switch (k)
        {
            case KnobRow::start:
            case KnobRow::end:
                knob.textFromValueFunction = [] (double v) { return formatFrequency (v); };
                knob.valueFromTextFunction = [] (const juce::String& t) { return parseFrequency (t); };
                break;
            case KnobRow::bandwidth:
                knob.textFromValueFunction = [this] (double v) { return formatBandwidth (v, languageIndex()); };
                knob.valueFromTextFunction = [] (const juce::String& t) { return parseBandwidth (t); };
                break;
            case KnobRow::bitDepth:
                knob.textFromValueFunction = [] (double v) { return formatBitDepth (v); };
                knob.valueFromTextFunction = [] (const juce::String& t) { return parseNumber (t); };
                break;
            case KnobRow::attack:
            case KnobRow::release: knob.setTextValueSuffix (" ms"); break;
            case KnobRow::inputWidth: knob.setTextValueSuffix (" %"); break;
            default: break;
        }
        knob.updateText();
    }
}

void SibiloEditor::bindSampleRateKnob()
{
    auto& knob = knobs[KnobRow::sampleRate];
    setSampleRateKnobRange (knobMaximumFor (projectRateFor (owner.getSampleRate())));
    knob.textFromValueFunction = [] (double v) { return formatFrequency (v); };
    knob.valueFromTextFunction = [] (const juce::String& t) { return parseFrequency (t); };

    // A drag is one gesture from press to release; any other change (a click, a
    // double-click, typing, the wheel) makes a complete gesture of its own.
    knob.onDragStart = [this] {
        sampleRateDragging = true;
        parameter (ParameterIds::sampleRate).beginChangeGesture();
    };
    knob.onDragEnd = [this] {
        parameter (ParameterIds::sampleRate).endChangeGesture();
        sampleRateDragging = false;
    };
    knob.onValueChange = [this] { storeSampleRateFromKnob(); };
    knob.updateText();
}

void SibiloEditor::setSampleRateKnobRange (double maximum)
{
    auto& knob = knobs[KnobRow::sampleRate];
    knob.setRange (lowestKnobRate(), maximum, 1.0);
    // The geometric middle of the span sits at the middle of the travel.
    knob.setSkewFactorFromMidPoint (std::sqrt (lowestKnobRate() * maximum));
    knob.setDoubleClickReturnValue (true, maximum);
}

void SibiloEditor::storeSampleRateFromKnob()
{
    auto& knob = knobs[KnobRow::sampleRate];
    auto& p = parameter (ParameterIds::sampleRate);

    // The top of the knob means "follow the project": the parameter's own top.
    const auto followProject = (double) p.getNormalisableRange().end;
    const auto value = knob.getValue();
    const auto target = value >= knob.getMaximum() ? followProject : value;

    if (! sampleRateDragging)
        p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 ((float) target));
    if (! sampleRateDragging)
        p.endChangeGesture();
}

void SibiloEditor::followProjectRate (const EngineSettings& s)
{
    auto& knob = knobs[KnobRow::sampleRate];
    const auto projectRate = std::max (projectRateFor (owner.getSampleRate()), lowestKnobRate());
    const auto maximum = knobMaximumFor (projectRate);
    if (knob.getMaximum() != maximum)
        setSampleRateKnobRange (maximum);

    // Following the project shows as the project's rate.
    if (! knob.isMouseButtonDown())
        knob.setValue (std::min (projectRate, (double) s.requestedRateHz), juce::dontSendNotification);
}
} // namespace sibilo
