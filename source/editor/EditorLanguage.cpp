// Puts the texts of the current interface language on the controls. Painted texts,
// value texts and fader tooltips pick the language themselves when they are drawn.
#include "editor/KnobRow.h"
#include "editor/SibiloEditor.h"
#include "editor/text/LocalisedTexts.h"
#include "processor/SibiloProcessor.h"

namespace sibilo
{
namespace
{
// The analysis order (log2 of the taps) of the frame box's first item, 128 taps.
constexpr int firstFftOrder = 7;
} // namespace

void SibiloEditor::applyLanguage()
{
    const auto language = languageIndex();

    channelStrip.setLanguage (language);
    aboutView.setLanguage (language);

    languageButton.setButtonText (localised (Texts::languageName, language));
    flatLevelsButton.setButtonText (localised (Texts::flatLevels, language));
    fftLowMsSlider.updateText();

    for (size_t i = 0; i < Texts::modeItems.size(); ++i)
        modeBox.changeItemText ((int) i + 1, localised (Texts::modeItems[i], language));
    knobs[KnobRow::bandwidth].updateText();

    // A combo box shows its selected item's text as it was when selected: select again.
    const auto s = owner.snapshotSettings();
    modeBox.setSelectedId (s.spectralMode ? 2 : 1, juce::dontSendNotification);
    frameBox.setSelectedId (s.fftOrder - firstFftOrder + 1, juce::dontSendNotification);

    for (size_t i = 0; i < Texts::carrierItems.size(); ++i)
        carrierBox.changeItemText ((int) i + 1, localised (Texts::carrierItems[i], language));
    carrierBox.setSelectedId ((int) s.carrier + 1, juce::dontSendNotification);

    languageButton.setTooltip (localised (Texts::Tooltips::language, language));
    bypassButton.setTooltip (localised (Texts::Tooltips::bypass, language));
    flatLevelsButton.setTooltip (localised (Texts::Tooltips::flatLevels, language));
    carrierBox.setTooltip (localised (Texts::Tooltips::carrier, language));
    bandsSlider.setTooltip (localised (Texts::Tooltips::bands, language));
    modeBox.setTooltip (localised (Texts::Tooltips::mode, language));
    frameBox.setTooltip (localised (Texts::Tooltips::frame, language));
    fftLowMsSlider.setTooltip (localised (Texts::Tooltips::lowDelay, language));
    outputWidthSlider.setTooltip (localised (Texts::Tooltips::noiseWidth, language));
    gainSlider.setTooltip (localised (Texts::Tooltips::gain, language));
    for (size_t k = 0; k < knobs.size(); ++k)
        knobs[k].setTooltip (localised (Texts::Tooltips::knobs[k], language));

    updateBypassButton (s.bypass);
}
} // namespace sibilo
