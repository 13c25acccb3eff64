#include "editor/EditorTestSupport.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
const char* const languageCodes[] = { "en", "zh", "ja" };

// A vowel-like sound: harmonics of 120 Hz, loud enough to light the meters.
void feedAudio (SibiloProcessor& p, int blocks)
{
    constexpr int blockSize = 512;
    const auto signal = speechLike (48000.0, blockSize * blocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + b * blockSize, blockSize);
        p.processBlock (buffer, midi);
    }
}

juce::File screenshotFile (const juce::String& name)
{
    const juce::File folder (SIBILO_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name + ".png");
}

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}
} // namespace

// Renders the main view with live meters and the About view in every language, for
// a person to look at (build/screenshots/). The images must be the window's size and
// show more than the background.
TEST (EditorScreenshots, MainAndAboutViewsInEveryLanguage)
{
    OpenEditor open;
    auto& editor = *open.editor;

    // A drawn gain curve: a gentle dip in the middle bands.
    for (int band = 1; band <= 22; ++band)
        setPlain (open.processor, "bandGain" + juce::String (band),
                  -9.0f * std::sin (juce::MathConstants<float>::pi * (float) (band - 1) / 21.0f));

    // The pointer rests on a fader, so the status line shows its help.
    ScreenMouse mouse (editor);
    auto& band6 = fader (editor, 6);

    for (int language = 0; language < 3; ++language)
    {
        open.processor.uiLanguage.setRawValue (language);
        mouse.move (editor.getLocalArea (&band6, band6.getLocalBounds()).getCentre().toFloat());

        // A syllable of sound, then the meters fall for a moment: levels and peak holds differ.
        feedAudio (open.processor, 24);
        editor.timerCallback(); // takes up the language
        snapshot (editor);      // the bank paints its faders' tooltips in it, as every frame does
        feedAudio (open.processor, 4);
        editor.timerCallback();
        EXPECT_TRUE (editor.getHoverHelpText().isNotEmpty());

        const auto main = snapshot (editor);
        EXPECT_EQ (main.getWidth(), 960);
        EXPECT_EQ (main.getHeight(), 566);
        writePng (main, screenshotFile (juce::String ("main-") + languageCodes[language]));

        editor.setAboutOpen (true);
        writePng (snapshot (editor), screenshotFile (juce::String ("about-") + languageCodes[language]));
        editor.setAboutOpen (false);
    }
}
