#include "editor/EditorTestSupport.h"
#include "editor/look/Palette.h"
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

// The shares of an image in the window's background colour and in any other.
struct Coverage
{
    double background = 0.0;
    double other = 0.0;
};

Coverage coverage (const juce::Image& image)
{
    const auto total = (double) image.getWidth() * (double) image.getHeight();
    if (total <= 0.0)
        return {};

    const juce::Colour background (paletteBase);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double matching = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) == background)
                matching += 1.0;
    return { matching / total, 1.0 - matching / total };
}

// The window's background shows (so the image is neither blank nor painted over in
// another colour), and so does enough of everything else: at least about half of what
// the view shows, since the main view's controls and bank cover two thirds of the
// window and the About view's texts, lettering and logos a fifteenth.
void expectContent (const juce::Image& image, double leastOther, const juce::String& name)
{
    const auto shares = coverage (image);
    EXPECT_GT (shares.background, 0.2) << name << ": background share " << shares.background;
    EXPECT_GT (shares.other, leastOther) << name << ": share of anything else " << shares.other;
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

        const auto mainName = juce::String ("main-") + languageCodes[language];
        const auto main = snapshot (editor);
        EXPECT_EQ (main.getWidth(), 960);
        EXPECT_EQ (main.getHeight(), 566);
        writePng (main, screenshotFile (mainName));
        expectContent (main, 0.3, mainName);

        editor.setAboutOpen (true);
        const auto aboutName = juce::String ("about-") + languageCodes[language];
        const auto about = snapshot (editor);
        EXPECT_EQ (about.getWidth(), 960);
        EXPECT_EQ (about.getHeight(), 566);
        writePng (about, screenshotFile (aboutName));
        expectContent (about, 0.03, aboutName);
        editor.setAboutOpen (false);
    }
}
