// The 33 ms tick that keeps the window in step with the processor.
#include "editor/SibiloEditor.h"
#include "editor/text/LocalisedTexts.h"
#include "processor/SibiloProcessor.h"

namespace sibilo
{
void SibiloEditor::timerCallback()
{
    hoverHelpText = isAboutOpen() ? juce::String() : helpTextUnderMouse();
    if (titleHovered && ! isAboutOpen())
        hoverHelpText = localised (Texts::aboutTitle, languageIndex());

    const auto s = owner.snapshotSettings();

    // The two modes publish band levels differently (a running maximum that the
    // editor takes, or a current value it only reads): start the meters afresh.
    if (s.spectralMode != lastSpectralMode)
    {
        bandMeters.fill ({});
        lastSpectralMode = s.spectralMode;
    }

    // Another editor of this processor, or a loaded state, may have changed the language.
    if (const auto language = owner.uiLanguage.rawValue(); language != uiLanguageIndex)
    {
        uiLanguageIndex = language;
        applyLanguage();
    }

    if (s.bandCount != bandCount)
        layoutChannelBank();

    updateEnablement (s);
    updateBypassButton (s.bypass);
    followProjectRate (s);
    updateMeters (s);

    gainSlider.repaint();
    repaint();
    channelStrip.repaint();
}

juce::String SibiloEditor::helpTextUnderMouse() const
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == nullptr || under == this || ! isParentOf (under))
        return {};

    for (auto* c = under; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            if (auto tip = client->getTooltip(); tip.isNotEmpty())
                return tip;
    return {};
}

void SibiloEditor::updateMeters (const EngineSettings& s)
{
    for (int i = 0; i < maxBands; ++i)
    {
        auto& meter = bandMeters[(size_t) i];
        advanceBandMeter (meter, owner.takeBandMeter (i, s.spectralMode), s.spectralMode);

        auto& faderProperties = faders[(size_t) i].getProperties();
        faderProperties.set ("meter", (double) meter.shown);
        faderProperties.set ("hold", (double) meter.hold);
    }

    outputPeakShown = advanceOutputPeak (outputPeakShown, owner.takeOutputPeak());
    gainSlider.getProperties().set ("meter", (double) outputPeakShown);
    gainSlider.getProperties().set ("hold", (double) outputPeakShown);
}
} // namespace sibilo
