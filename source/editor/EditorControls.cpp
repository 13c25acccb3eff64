// The controls above the bank and the header buttons: band count, carrier, noise
// width, mode, analysis size, low-band budget, output gain, language, bypass and
// flat levels; their click handlers and the rules that enable them.
#include "editor/KnobRow.h"
#include "editor/SibiloEditor.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/SibiloLookAndFeel.h"
#include "editor/text/LocalisedTexts.h"
#include "editor/text/ValueText.h"
#include "processor/SibiloProcessor.h"
#include "processor/UiLanguage.h"

namespace sibilo
{
namespace
{
// The frame box shows bare tap counts (128 .. 4096); item IDs are the choice index + 1.
constexpr std::array<const char*, 6> frameItems { "128", "256", "512", "1024", "2048", "4096" };
} // namespace

void SibiloEditor::setUpBandsSlider()
{
    addAndMakeVisible (bandsSlider);
    colourTextBox (bandsSlider);
    bandsSlider.setComponentID (ParameterIds::bands);
    bandsSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    bandsSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, EditorLayout::bandsTextBox.width,
                                 EditorLayout::bandsTextBox.height);
    bandsAttachment = std::make_unique<SliderAttachment> (owner.parameters, ParameterIds::bands, bandsSlider);
    bandsSlider.onValueChange = [this] { layoutChannelBank(); };
}

void SibiloEditor::setUpSingleSliders()
{
    addAndMakeVisible (gainSlider);
    colourTextBox (gainSlider);
    gainSlider.setComponentID (ParameterIds::gain);
    gainSlider.setSliderStyle (juce::Slider::LinearVertical);
    gainSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, EditorLayout::gainTextBox.width,
                                EditorLayout::gainTextBox.height);
    gainAttachment = std::make_unique<SliderAttachment> (owner.parameters, ParameterIds::gain, gainSlider);

    addAndMakeVisible (outputWidthSlider);
    colourTextBox (outputWidthSlider);
    outputWidthSlider.setComponentID (ParameterIds::outputWidth);
    outputWidthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    outputWidthSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, EditorLayout::noiseWidthTextBox.width,
                                       EditorLayout::noiseWidthTextBox.height);
    outputWidthAttachment =
        std::make_unique<SliderAttachment> (owner.parameters, ParameterIds::outputWidth, outputWidthSlider);
    outputWidthSlider.setTextValueSuffix (" %");

    addAndMakeVisible (fftLowMsSlider);
    colourTextBox (fftLowMsSlider);
    fftLowMsSlider.setComponentID (ParameterIds::fftLowMs);
    fftLowMsSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    fftLowMsSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, EditorLayout::lowDelayTextBox.width,
                                    EditorLayout::lowDelayTextBox.height);
    fftLowMsAttachment = std::make_unique<SliderAttachment> (owner.parameters, ParameterIds::fftLowMs, fftLowMsSlider);
    fftLowMsSlider.textFromValueFunction = [this] (double v) { return formatLowDelay (v, languageIndex()); };
    fftLowMsSlider.valueFromTextFunction = [] (const juce::String& t) { return parseNumber (t); };
    fftLowMsSlider.updateText();
}

void SibiloEditor::setUpButtons()
{
    addAndMakeVisible (languageButton);
    addAndMakeVisible (bypassButton);
    addAndMakeVisible (flatLevelsButton);
    languageButton.setComponentID ("language");
    bypassButton.setComponentID (ParameterIds::bypass);
    languageButton.onClick = [this] { cycleLanguage(); };
}

void SibiloEditor::setUpComboBoxes()
{
    addAndMakeVisible (modeBox);
    addAndMakeVisible (frameBox);
    modeBox.setComponentID (ParameterIds::mode);
    frameBox.setComponentID (ParameterIds::fftSize);
    for (size_t i = 0; i < Texts::modeItems.size(); ++i)
        modeBox.addItem (localised (Texts::modeItems[i], 0), (int) i + 1);
    for (size_t i = 0; i < frameItems.size(); ++i)
        frameBox.addItem (frameItems[i], (int) i + 1);
    modeBox.setColour (juce::ComboBox::textColourId, juce::Colour (paletteAccent));
    frameBox.setColour (juce::ComboBox::textColourId, juce::Colour (paletteAccent));
    modeAttachment = std::make_unique<ComboBoxAttachment> (owner.parameters, ParameterIds::mode, modeBox);
    frameAttachment = std::make_unique<ComboBoxAttachment> (owner.parameters, ParameterIds::fftFrame, frameBox);

    addAndMakeVisible (carrierBox);
    carrierBox.setComponentID (ParameterIds::carrier);
    carrierBox.setColour (juce::ComboBox::textColourId, juce::Colour (paletteAccent));
    for (size_t i = 0; i < Texts::carrierItems.size(); ++i)
        carrierBox.addItem (localised (Texts::carrierItems[i], 0), (int) i + 1);
    carrierAttachment = std::make_unique<ComboBoxAttachment> (owner.parameters, ParameterIds::carrier, carrierBox);
}

void SibiloEditor::setUpClickHandlers()
{
    bypassButton.onClick = [this] { toggleBypass(); };
    flatLevelsButton.onClick = [this] { flattenBandGains(); };
}

void SibiloEditor::cycleLanguage()
{
    // An index from a foreign state comes back into range on the first click.
    const auto next = nextUiLanguage (uiLanguageIndex);
    owner.uiLanguage.set (next);
    uiLanguageIndex = (int32_t) next;
    applyLanguage();
    repaint();
}

void SibiloEditor::toggleBypass()
{
    auto& p = parameter (ParameterIds::bypass);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.getValue() < 0.5f ? 1.0f : 0.0f);
    p.endChangeGesture();
}

void SibiloEditor::flattenBandGains()
{
    // Every band, shown or not: hidden bands come back flat when the count grows.
    for (auto& fader : faders)
    {
        auto& p = parameter (fader.getName());
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (0.0f));
        p.endChangeGesture();
    }
}

void SibiloEditor::updateEnablement (const EngineSettings& s)
{
    frameBox.setEnabled (s.spectralMode);
    fftLowMsSlider.setEnabled (s.spectralMode);
    // The noise width acts on the two pink-noise carriers only.
    outputWidthSlider.setEnabled (s.carrier == CarrierType::pinkNoise || s.carrier == CarrierType::fixedSeedPink);
    // A sine has no harmonics for the carrier band-pass to shape.
    knobs[KnobRow::bandwidth].setEnabled (s.carrier != CarrierType::sine);
    knobs[KnobRow::end].setEnabled (s.bandCount > 1);
}

void SibiloEditor::updateBypassButton (bool bypass)
{
    bypassButton.setButtonText (localised (bypass ? Texts::bypassed : Texts::processingOn, languageIndex()));
    bypassButton.setToggleState (! bypass, juce::dontSendNotification);
}
} // namespace sibilo
