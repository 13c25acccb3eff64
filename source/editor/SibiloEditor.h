#pragma once

#include "editor/about/AboutView.h"
#include "editor/bank/ChannelFader.h"
#include "editor/bank/ChannelStrip.h"
#include "editor/bank/ChannelViewport.h"
#include "editor/look/SibiloLookAndFeel.h"
#include "editor/meters/MeterBallistics.h"
#include "engine/design/BandLayout.h"
#include "engine/settings/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace sibilo
{
class SibiloProcessor;

// The plug-in's window: a fixed 960 x 566 view of every parameter, the band faders
// that can be drawn across, meters, a status line, and an About view. It lives on the
// message thread and talks to the processor only through its parameters, its
// interface language and the values the engine publishes.
//
// The members are declared in an order that makes destruction safe: the look and feel
// outlives every control, each attachment dies before the control it binds, and the
// channel strip outlives the viewport that shows it.
class SibiloEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit SibiloEditor (SibiloProcessor& p);
    ~SibiloEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Every 33 ms: status line, meters, band count, language, enabling, the bypass
    // button and the sample-rate knob follow the processor.
    void timerCallback() override;

    // The title in the header lights under the pointer and opens the About view; the
    // wheel around the bank scrolls it.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Band count and column width from the band-count parameter; shows that many
    // faders and lays the window out again.
    void layoutChannelBank();

    // Puts the current language's texts, items and tooltips on the controls.
    void applyLanguage();

    // Shows the About view in place of every control, or the controls again.
    void setAboutOpen (bool open);

    // --- Drawing gains across the bank (the strip and every fader share one stroke) ---
    void startDrawing (const juce::MouseEvent& e);
    void drawAcrossBands (const juce::MouseEvent& e);
    void setBandFromY (int band, float stripY);
    // Closes the change gesture of every band the stroke touched, and the stroke.
    void endDrawGestures();

    // --- What the window shows, for tests ---
    const juce::String& getHoverHelpText() const noexcept { return hoverHelpText; }
    bool isAboutOpen() const noexcept { return aboutView.isVisible(); }
    int getBandCount() const noexcept { return bandCount; }
    double getBandWidth() const noexcept { return bandWidth; }
    int getUiLanguageIndex() const noexcept { return uiLanguageIndex; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static constexpr int knobCount = 8;

    // --- Construction steps ---
    void setUpChannelViewport();
    void setUpKnobs();
    void bindSampleRateKnob();
    void setUpBandsSlider();
    void setUpFaders();
    void setUpSingleSliders();
    void setUpButtons();
    void setUpComboBoxes();
    void setUpClickHandlers();
    void setUpAboutView();

    // --- Handlers and per-tick updates ---
    void cycleLanguage();
    void toggleBypass();
    void flattenBandGains();
    void updateEnablement (const EngineSettings& s);
    void updateBypassButton (bool bypass);
    void setSampleRateKnobRange (double projectRate);
    void followProjectRate (const EngineSettings& s);
    void storeSampleRateFromKnob();
    void updateMeters (const EngineSettings& s);
    juce::String helpTextUnderMouse() const;

    // --- Painting ---
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                      bool languageFace, uint32_t colour, juce::Justification justification) const;

    juce::RangedAudioParameter& parameter (const juce::String& id) const;
    int languageIndex() const noexcept { return uiLanguageIndex; }
    bool languageFace() const noexcept;

    ChannelStrip channelStrip;

    // Drawing state: which bands have a change gesture open, where the stroke was last.
    std::array<bool, maxBands> bandGestureOpen {};
    juce::Point<float> lastDrawPoint;
    bool drawActive = false;

    SibiloProcessor& owner;
    SibiloLookAndFeel look;
    juce::Path wordmark;

    juce::Slider bandsSlider, outputWidthSlider, gainSlider, fftLowMsSlider;
    // start, end, attack, release, inputWidth, carrierBandwidth, sampleRate, bitDepth.
    std::array<juce::Slider, knobCount> knobs;
    std::array<std::unique_ptr<SliderAttachment>, knobCount> knobAttachments; // none for the sample rate
    std::unique_ptr<SliderAttachment> bandsAttachment, outputWidthAttachment, gainAttachment, fftLowMsAttachment;
    std::array<ChannelFader, maxBands> faders;
    std::array<std::unique_ptr<SliderAttachment>, maxBands> faderAttachments;
    ChannelViewport channelViewport;
    juce::TextButton languageButton, bypassButton, flatLevelsButton;
    juce::String hoverHelpText;
    bool titleHovered = false;
    bool sampleRateDragging = false;
    juce::ComboBox modeBox, frameBox, carrierBox;
    std::unique_ptr<ComboBoxAttachment> modeAttachment, frameAttachment, carrierAttachment;
    AboutView aboutView; // added last, so that it lies above every control

    std::array<BandMeterState, maxBands> bandMeters {};
    bool lastSpectralMode = false;
    int32_t uiLanguageIndex = 0;
    int32_t bandCount = 16;
    float outputPeakShown = 0.0f;
    double bandWidth = 38.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibiloEditor)
};
} // namespace sibilo
