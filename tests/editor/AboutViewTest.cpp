#include "editor/EditorTestSupport.h"
#include "editor/about/BrandLogos.h"
#include "editor/about/Wordmark.h"

#include <OrvaneBrandData.h>
#include <gtest/gtest.h>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
const juce::Point<float> title { 110.0f, 22.0f };
const juce::Point<float> closeBox { 930.0f, 20.0f };
const juce::Point<float> authorName { 350.0f, 344.0f }; // on the author's name

bool anyControlVisible (SibiloEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (child->isVisible() && child != &aboutView (editor))
            return true;
    return false;
}
} // namespace

// The title opens the About view over the whole window; the close box brings the
// controls back. A right-click on the title does nothing.
TEST (EditorAbout, TitleOpensAndCloseBoxCloses)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);

    mouse.click (title, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (editor.isAboutOpen());
    mouse.click (title, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (editor.isAboutOpen());

    mouse.click (title);
    EXPECT_TRUE (editor.isAboutOpen());
    EXPECT_FALSE (anyControlVisible (editor));
    EXPECT_FALSE (find (editor, "language")->isVisible());
    EXPECT_FALSE (find (editor, "bypass")->isVisible());

    // The close box sits where the language button was, and only the About view has it.
    mouse.click (closeBox);
    EXPECT_FALSE (editor.isAboutOpen());
    EXPECT_TRUE (find (editor, "language")->isVisible());
    EXPECT_TRUE (find (editor, "channelViewport")->isVisible());
}

// A still click on the author's name opens the configured page; a press that moves
// 10 pixels before the release does not, nor does a release on the name after a
// press elsewhere.
TEST (EditorAbout, LinkOpensOnAStillClickOnly)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);
    editor.setAboutOpen (true);

    mouse.move (authorName);
    mouse.press (authorName);
    mouse.drag (authorName + juce::Point<float> (10.0f, 0.0f));
    mouse.release (authorName + juce::Point<float> (10.0f, 0.0f));
    EXPECT_TRUE (open.openedPages.isEmpty());

    mouse.pause();
    mouse.move ({ 600.0f, 344.0f });
    mouse.press ({ 600.0f, 344.0f });
    mouse.drag (authorName);
    mouse.release (authorName);
    EXPECT_TRUE (open.openedPages.isEmpty());

    mouse.click (authorName);
    ASSERT_EQ (open.openedPages.size(), 1);
    EXPECT_EQ (open.openedPages[0], "https://vestral-labs.org");
}

// The author's name lightens and is underlined under the pointer; leaving the window
// clears that.
TEST (EditorAbout, LinkHoverAndLeaving)
{
    OpenEditor open;
    auto& editor = *open.editor;
    ScreenMouse mouse (editor);
    editor.setAboutOpen (true);

    const auto underline = [&] { return snapshot (editor).getPixelAt (350, 354); };
    const auto brightestLetter = [&] {
        const auto image = snapshot (editor);
        float brightest = 0.0f;
        for (int y = 336; y < 352; ++y)
            for (int x = 342; x < 420; ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getPerceivedBrightness());
        return brightest;
    };
    EXPECT_EQ (underline(), juce::Colour (0xFF363E43));
    const auto plain = brightestLetter();

    mouse.move (authorName);
    EXPECT_TRUE (aboutView (editor).isLinkHovered());
    EXPECT_EQ (underline(), juce::Colour (0xFFB4D779));
    EXPECT_GT (brightestLetter(), plain + 0.05f);

    mouse.leave();
    EXPECT_FALSE (aboutView (editor).isLinkHovered());
    EXPECT_EQ (underline(), juce::Colour (0xFF363E43));
}

// With the About view open, the wheel over the former bank scrolls nothing visible
// and the status line stays empty.
TEST (EditorAbout, HidesTheBankAndTheStatusLine)
{
    OpenEditor open;
    auto& editor = *open.editor;
    setPlain (open.processor, "bands", 60.0f);
    editor.timerCallback();
    ScreenMouse mouse (editor);
    mouse.click (title);

    mouse.move ({ 300.0f, 250.0f });
    mouse.wheel ({ 300.0f, 250.0f }, 0.0f, -1.0f);
    editor.timerCallback();
    EXPECT_EQ (find<juce::Viewport> (editor, "channelViewport")->getViewPositionX(), 0);
    EXPECT_EQ (editor.getHoverHelpText(), juce::String());
}

// The embedded logos are found by name, parse as SVG and keep their view boxes; a
// damaged logo is left out rather than failing the view.
TEST (EditorAbout, LogosParseAndDraw)
{
    int size = -1;
    const auto* maker = OrvaneBrandData::getNamedResource ("orvanebrumelith_svg", size);
    ASSERT_NE (maker, nullptr);
    EXPECT_EQ (size, OrvaneBrandData::orvanebrumelith_svgSize);
    EXPECT_EQ (juce::String (OrvaneBrandData::getNamedResourceOriginalFilename ("vestrallabs_svg")),
               "vestral-labs.svg");
    EXPECT_EQ (OrvaneBrandData::getNamedResource ("nothing_svg", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (OrvaneBrandData::getNamedResourceOriginalFilename ("nothing_svg"), nullptr);

    struct Case
    {
        std::unique_ptr<juce::Drawable> logo;
        float width, height;
    };
    Case cases[] = { { makerLogoDrawable(), 293.95374f, 31.29931f }, { labelLogoDrawable(), 476.684f, 40.05469f } };
    for (auto& c : cases)
    {
        ASSERT_NE (c.logo, nullptr);
        const auto box = c.logo->getDrawableBounds();
        EXPECT_NEAR (box.getWidth(), c.width, 0.01f);
        EXPECT_NEAR (box.getHeight(), c.height, 0.01f);

        juce::Image image (juce::Image::ARGB, 400, 40, true);
        juce::Graphics g (image);
        c.logo->drawWithin (g, { 0.0f, 0.0f, 400.0f, 40.0f }, juce::RectanglePlacement::centred, 1.0f);
        // Drawn in the one lettering colour.
        int ink = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 400; ++x)
                if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 255)
                {
                    ++ink;
                    EXPECT_EQ (pixel, juce::Colour (0xFFC1C9C9));
                }
        EXPECT_GT (ink, 500);
    }

    EXPECT_EQ (parseLogo (nullptr, 0), nullptr);
    EXPECT_EQ (parseLogo ("not a document", 14), nullptr);

    const auto wordmark = buildWordmark().getBounds();
    EXPECT_NEAR (wordmark.getWidth(), 696.0f, 2.0f);
    EXPECT_NEAR (wordmark.getHeight(), 84.0f, 2.0f);
}
