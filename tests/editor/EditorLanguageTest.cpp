#include "editor/EditorTestSupport.h"
#include "processor/UiLanguage.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

void clickLanguageButton (SibiloEditor& editor, ScreenMouse& mouse)
{
    auto& button = *find<juce::TextButton> (editor, "language");
    mouse.click (button.getBounds().getCentre().toFloat());
}
} // namespace

// English, Chinese, Japanese, English: the button names the current language, and
// the processor keeps it for the next editor and the saved project.
TEST (EditorLanguage, ButtonCyclesTheLanguagesKeptByTheProcessor)
{
    OpenEditor open;
    auto& button = *find<juce::TextButton> (*open.editor, "language");
    {
        ScreenMouse mouse (*open.editor);
        EXPECT_EQ (button.getButtonText(), "English");

        const char* expected[] = { "中文", "日本語", "English", "中文" };
        const int index[] = { 1, 2, 0, 1 };
        for (int click = 0; click < 4; ++click)
        {
            clickLanguageButton (*open.editor, mouse);
            EXPECT_EQ (button.getButtonText(), utf8 (expected[click])) << click;
            EXPECT_EQ (open.processor.uiLanguage.rawValue(), index[click]) << click;
        }
    }

    open.reopen();
    EXPECT_EQ (find<juce::TextButton> (*open.editor, "language")->getButtonText(), utf8 ("中文"));

    // A project saved in Chinese opens in Chinese.
    juce::MemoryBlock state;
    open.processor.getStateInformation (state);
    SibiloProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    SibiloEditor restoredEditor (restored);
    EXPECT_EQ (find<juce::TextButton> (restoredEditor, "language")->getButtonText(), utf8 ("中文"));
}

// The combo boxes show their items in the interface language while the host keeps
// seeing the parameters' own texts.
TEST (EditorLanguage, ComboItemsFollowTheLanguageTheHostDoesNot)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& carrier = *find<juce::ComboBox> (editor, "carrier");
    auto& mode = *find<juce::ComboBox> (editor, "mode");
    auto& frame = *find<juce::ComboBox> (editor, "fftSize");

    EXPECT_EQ (carrier.getItemText (6), "Half sine (DC removed)");
    setPlain (open.processor, "carrier", 5.0f);
    setPlain (open.processor, "mode", 1.0f);
    setPlain (open.processor, "fftFrame", 5.0f);

    open.processor.uiLanguage.setRawValue (2);
    editor.timerCallback();
    EXPECT_EQ (carrier.getItemText (5), utf8 ("のこぎり波"));
    EXPECT_EQ (carrier.getText(), utf8 ("のこぎり波"));
    EXPECT_EQ (mode.getText(), utf8 ("スペクトル (FFT)"));
    EXPECT_EQ (frame.getText(), "4096");
    EXPECT_EQ (open.processor.parameters.getParameter ("carrier")->getCurrentValueAsText(), "Sawtooth");
    EXPECT_EQ (open.processor.parameters.getParameter ("mode")->getCurrentValueAsText(), "Spectral (FFT)");

    open.processor.uiLanguage.setRawValue (1);
    editor.timerCallback();
    EXPECT_EQ (carrier.getText(), utf8 ("锯齿波"));
    EXPECT_EQ (carrier.getItemText (6), utf8 ("半正弦波（去直流）"));

    // Choosing an item still sets the parameter by its index.
    carrier.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.parameters.getParameter ("carrier")->getCurrentValueAsText(), "Triangle");
}

// Button texts, tooltips and value words change with the language.
TEST (EditorLanguage, TextsAndTooltipsFollowTheLanguage)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bypass", 1.0f);
    setPlain (open.processor, "carrierBandwidth", 0.0f);

    struct Case
    {
        int language;
        const char* bypass;
        const char* flat;
        const char* narrow;
        const char* automatic;
        const char* startTooltip;
    };
    const Case cases[] = {
        { 0, "Bypass", "Flat levels", "Narrow", "Auto",
          "First channel centre frequency; also used for a single channel." },
        { 1, "旁通", "电平归零", "最窄", "自动", "第一个通道的中心频率，单通道也使用此值。" },
        { 2, "バイパス", "レベルをリセット", "最狭", "自動", "最初のバンドの中心周波数。1 バンド時もこの値を使用。" },
    };
    for (const auto& c : cases)
    {
        open.processor.uiLanguage.setRawValue (c.language);
        editor.timerCallback();
        EXPECT_EQ (find<juce::TextButton> (editor, "bypass")->getButtonText(), utf8 (c.bypass));
        EXPECT_NO_THROW (buttonWithText (editor, utf8 (c.flat)));
        auto& bandwidth = *find<juce::Slider> (editor, "carrierBandwidth");
        EXPECT_EQ (bandwidth.getTextFromValue (bandwidth.getValue()), utf8 (c.narrow));
        auto& lowDelay = *find<juce::Slider> (editor, "fftLowMs");
        EXPECT_EQ (lowDelay.getTextFromValue (lowDelay.getValue()), utf8 (c.automatic));
        EXPECT_EQ (find<juce::Slider> (editor, "start")->getTooltip(), utf8 (c.startTooltip));
    }

    // Every control named in the tables has its help text; the bank's view has none.
    for (const auto* id :
         { "language", "bypass", "carrier", "bands", "mode", "fftSize", "fftLowMs", "outputWidth", "gain", "start",
           "end", "attack", "release", "inputWidth", "carrierBandwidth", "sampleRate", "bitDepth" })
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (find (editor, id));
        ASSERT_NE (client, nullptr) << id;
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << id;
    }
    EXPECT_EQ (dynamic_cast<juce::TooltipClient*> (find (editor, "channelViewport")), nullptr);
}

// A language changed elsewhere (another editor, a loaded state) shows within a tick;
// a foreign index shows English, and the next click brings it back into range.
TEST (EditorLanguage, FollowsTheProcessorAndRepairsForeignIndices)
{
    OpenEditor open;
    SibiloEditor second (open.processor);
    {
        ScreenMouse mouse (*open.editor);
        clickLanguageButton (*open.editor, mouse);
    }
    second.timerCallback();
    EXPECT_EQ (find<juce::TextButton> (second, "language")->getButtonText(), utf8 ("中文"));

    open.processor.uiLanguage.setRawValue (7);
    open.editor->timerCallback();
    EXPECT_EQ (find<juce::TextButton> (*open.editor, "language")->getButtonText(), "English");
    EXPECT_EQ (find<juce::TextButton> (*open.editor, "bypass")->getButtonText(), "On");

    ScreenMouse mouse (*open.editor);
    clickLanguageButton (*open.editor, mouse);
    EXPECT_GE (open.processor.uiLanguage.rawValue(), 0);
    EXPECT_LE (open.processor.uiLanguage.rawValue(), 2);
}

// The button's order from any stored number: a foreign one comes back into range as
// (number + 1) mod 3, a negative remainder counting as English, and the largest
// number does not overflow on the way.
TEST (EditorLanguage, NextLanguageFromAnyStoredNumber)
{
    struct Case
    {
        int32_t stored;
        UiLanguage next;
    };
    const Case cases[] = { { 0, UiLanguage::chinese },  { 1, UiLanguage::japanese },
                           { 2, UiLanguage::english },  { 7, UiLanguage::japanese },
                           { -3, UiLanguage::english }, { std::numeric_limits<int32_t>::max(), UiLanguage::japanese } };
    for (const auto& c : cases)
        EXPECT_EQ (nextUiLanguage (c.stored), c.next) << c.stored;
}
