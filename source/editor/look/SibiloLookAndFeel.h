#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sibilo
{
// The editor's appearance: flat bevelled panels in the interface palette, faders
// over LED level meters, machined dials. Everything not drawn here is
// LookAndFeel_V4 with its default colour scheme.
//
// Vertical sliders draw the component properties "meter" and "hold" (linear levels
// that the editor's timer sets) as their LED column and peak mark.
class SibiloLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SibiloLookAndFeel();
    ~SibiloLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    void drawMeterFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider);
    void drawGrooveSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibiloLookAndFeel)
};

// Every slider's text box: accent text in a dark well with a dark outline.
void colourTextBox (juce::Slider& slider);
} // namespace sibilo
