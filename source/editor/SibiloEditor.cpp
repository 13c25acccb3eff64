/*
 * Builds the window, places its controls and switches between them and the About view. The
 * constructor sets up the controls first, then lays them out, applies the texts, runs one tick by
 * hand and starts the timer. From then on timerCallback() calls layoutChannelBank() whenever the
 * processor's band count differs from bandCount; that sets the strip's columns and ends in
 * resized(), which takes its positions from EditorLayout. The destructor closes open change
 * gestures while the controls still exist, then unhooks what refers to members.
 */
#include "editor/SibiloEditor.h"

#include "editor/KnobRow.h"
#include "editor/about/Wordmark.h"
#include "editor/layout/EditorLayout.h"
#include "editor/text/LocalisedTexts.h"
#include "processor/SibiloProcessor.h"

#include <algorithm>

namespace sibilo
{
namespace
{
constexpr int timerIntervalMs = 33;
} // namespace

SibiloEditor::SibiloEditor (SibiloProcessor& p)
    : juce::AudioProcessorEditor (p),
      channelStrip (p, faders),
      owner (p),
      wordmark (buildWordmark())
{
    setLookAndFeel (&look);
    setResizable (false, false);

    // Read before the first tick, so that timerCallback() finds the language unchanged and does
    // not apply it twice.
    uiLanguageIndex = owner.uiLanguage.rawValue();
    bandCount = owner.snapshotSettings().bandCount;

    setUpChannelViewport();
    setUpKnobs();
    bindSampleRateKnob();
    setUpBandsSlider();
    setUpFaders();
    setUpSingleSliders();
    setUpButtons();
    setUpComboBoxes();
    setUpClickHandlers();
    setUpAboutView();

    layoutChannelBank();
    applyLanguage();
    // Brings meters and button states up to date now instead of one interval later.
    timerCallback();
    startTimer (timerIntervalMs);
}

SibiloEditor::~SibiloEditor()
{
    // The faders' names give the parameter IDs, so this must run while they exist; a gesture left
    // open would tell the host that the band is still held.
    endDrawGestures();
    if (sampleRateDragging)
    {
        parameter (ParameterIds::sampleRate).endChangeGesture();
        sampleRateDragging = false;
    }
    // A knob destroyed mid-drag reports the drag's end itself, after this editor's
    // members are gone: the gesture is already closed, so it must not hear that.
    auto& sampleRateKnob = knobs[KnobRow::sampleRate];
    sampleRateKnob.onDragStart = nullptr;
    sampleRateKnob.onDragEnd = nullptr;
    sampleRateKnob.onValueChange = nullptr;

    stopTimer();
    channelViewport.setViewedComponent (nullptr, false);
    // The look is a member and is destroyed before the base component, which must not keep
    // pointing to it.
    setLookAndFeel (nullptr);
}

juce::RangedAudioParameter& SibiloEditor::parameter (const juce::String& id) const
{
    auto* p = owner.parameters.getParameter (id);
    jassert (p != nullptr); // every ID the editor uses exists
    return *p;
}

bool SibiloEditor::languageFace() const noexcept
{
    return isCjkLanguage (uiLanguageIndex);
}

void SibiloEditor::setUpChannelViewport()
{
    addAndMakeVisible (channelViewport);
    channelViewport.setComponentID ("channelViewport");
    // Passing false keeps ownership here: the strip is a member, and the viewport must not delete
    // it.
    channelViewport.setViewedComponent (&channelStrip, false);
    channelViewport.setScrollBarsShown (false, true, false, false);
    channelViewport.setScrollBarThickness (EditorLayout::bankScrollBarThickness);
    channelViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);

    channelStrip.onDrawStart = [this] (const juce::MouseEvent& e) { startDrawing (e); };
    channelStrip.onDrawMove = [this] (const juce::MouseEvent& e) { drawAcrossBands (e); };
    channelStrip.onDrawEnd = [this] (const juce::MouseEvent&) { endDrawGestures(); };
}

void SibiloEditor::setUpAboutView()
{
    addChildComponent (aboutView);
    aboutView.setComponentID ("about");
    aboutView.onClose = [this] { setAboutOpen (false); };
}

void SibiloEditor::setAboutOpen (bool open)
{
    endDrawGestures();
    titleHovered = false;
    aboutView.resetPointer();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hoverHelpText.clear();
    // Only direct children are switched, so faders hidden inside the strip stay hidden when the
    // controls return. The view's own visibility is the state that isAboutOpen() reads.
    for (auto* child : getChildren())
        child->setVisible (child == &aboutView ? open : ! open);
    repaint();
}

void SibiloEditor::layoutChannelBank()
{
    const auto layout =
        EditorLayout::bankLayoutFor (owner.parameters.getRawParameterValue (ParameterIds::bands)->load());
    bandCount = layout.bandCount;
    bandWidth = layout.bandWidth;
    channelStrip.setColumns (bandCount, bandWidth);

    if (getWidth() != EditorLayout::editorWidth || getHeight() != EditorLayout::editorHeight)
        setSize (EditorLayout::editorWidth, EditorLayout::editorHeight);

    for (int i = 0; i < maxBands; ++i)
        faders[(size_t) i].setVisible (i < bandCount);

    // setSize() does nothing when the size is unchanged, yet a new band width still has to move
    // the faders, hence the explicit call.
    resized();
    repaint();
}

void SibiloEditor::resized()
{
    const auto bounds = EditorLayout::controlBounds (getWidth());

    languageButton.setBounds (bounds.languageButton);
    bypassButton.setBounds (bounds.bypassButton);
    bandsSlider.setBounds (bounds.bandsSlider);
    carrierBox.setBounds (bounds.carrierBox);
    outputWidthSlider.setBounds (bounds.outputWidthSlider);
    flatLevelsButton.setBounds (bounds.flatLevelsButton);
    modeBox.setBounds (bounds.modeBox);
    frameBox.setBounds (bounds.frameBox);
    fftLowMsSlider.setBounds (bounds.fftLowMsSlider);
    channelViewport.setBounds (bounds.channelViewport);
    aboutView.setBounds (getLocalBounds());

    // Sixteen columns of 38 pixels, for example, need 608. A wider viewport stretches the strip to
    // its own width; a narrower one leaves the strip at 608 and scrolls it.
    channelStrip.setSize (std::max (channelViewport.getWidth(), juce::roundToInt (bandCount * bandWidth)),
                          EditorLayout::stripHeight);

    for (int i = 0; i < maxBands; ++i)
    {
        auto& fader = faders[(size_t) i];
        fader.setBounds (EditorLayout::faderBounds (i, bandWidth));
        const auto textBoxWidth = EditorLayout::faderTextBoxWidth (i, bandWidth);
        if (fader.getTextBoxWidth() != textBoxWidth || fader.getTextBoxHeight() != EditorLayout::faderTextBoxHeight)
            fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, EditorLayout::faderTextBoxHeight);
    }

    gainSlider.setBounds (bounds.gainSlider);
    for (int k = 0; k < knobCount; ++k)
        knobs[(size_t) k].setBounds (bounds.knobs[(size_t) k]);
}
} // namespace sibilo
