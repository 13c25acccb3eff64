/*
 * Paints the About panel and handles the mouse on its two active spots, the author link and the
 * close box. Mouse moves set the hover flags and ask for a repaint, and paint() reads those flags
 * to choose colours, the frame and the underline. A press on the link is remembered in mouseDown()
 * and judged in mouseUp(), which calls openWebPage or onClose. Texts are looked up by the stored
 * language index at each paint, so a language change needs only a repaint. linkSize() serves both
 * the hit test and the drawing of the link.
 */
#include "editor/about/AboutView.h"

#include "editor/MouseClicks.h"
#include "editor/about/AboutCredits.h"
#include "editor/about/BrandLogos.h"
#include "editor/about/Wordmark.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/Bevel.h"
#include "editor/look/Caption.h"
#include "editor/look/EditorFont.h"
#include "editor/look/Palette.h"
#include "editor/text/LineBreaking.h"
#include "editor/text/LocalisedTexts.h"

namespace sibilo
{
namespace
{
using juce::Colour;
using juce::Justification;
using Area = juce::Rectangle<float>;

constexpr uint32_t linkHoverColour = 0xFFE1EFAD;
constexpr float linkFontHeight = 14.0f;
constexpr float linkBoxHeight = 23.0f;
constexpr float paragraphLineSpacing = 4.0f;
constexpr float crossThickness = 1.5f;
constexpr float stillClickDistance = 6.0f; // a press that moves further is a drag, not a click

// An etched rule across the panel: a dark line over a light one.
void etchedRule (juce::Graphics& g, int width, float y)
{
    // The rule keeps 40 pixels free on each side, so 81 is the smallest width that leaves it one
    // pixel long.
    if (width < 81)
        return;
    g.setColour (Colour (paletteLine));
    g.fillRect (40.0f, y, (float) width - 80.0f, 1.0f);
    g.setColour (Colour (paletteMuted));
    g.fillRect (40.0f, y + 1.0f, (float) width - 80.0f, 1.0f);
}
} // namespace

AboutView::AboutView()
    : wordmark (buildWordmark()),
      makerLogo (makerLogoDrawable()),
      labelLogo (labelLogoDrawable())
{
    // It paints every pixel of the window, so nothing behind it needs painting.
    setOpaque (true);
    openWebPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
}

void AboutView::setLanguage (int languageIndex)
{
    language = languageIndex;
    repaint();
}

void AboutView::resetPointer()
{
    // Does not repaint: mouseExit() does so itself, and the editor repaints after switching the
    // view.
    linkPressed = linkHovered = closeHovered = false;
}

bool AboutView::languageFace() const noexcept
{
    return isCjkLanguage (language);
}

juce::String AboutView::authorName() const
{
    // The order English, Chinese, Japanese must match the one that localised() expects of its
    // texts.
    return localised (
        { AboutCredits::authorNameEnglish, AboutCredits::authorNameChinese, AboutCredits::authorNameJapanese },
        language);
}

juce::Point<float> AboutView::linkSize() const
{
    // Measured with the font the link is drawn in, so the width follows the language. The 2 extra
    // pixels are taken off again for the underline in paint().
    return { editorFont (languageFace(), linkFontHeight).getStringWidthFloat (authorName()) + 2.0f, linkBoxHeight };
}

juce::Rectangle<float> AboutView::linkArea() const
{
    const auto size = linkSize();
    return EditorLayout::authorLink (size.x, size.y);
}

void AboutView::mouseMove (const juce::MouseEvent& e)
{
    const auto overLink = linkArea().contains (e.position);
    // Repainting only on a change spares a redraw of the whole panel for each pointer movement.
    if (overLink != linkHovered)
    {
        linkHovered = overLink;
        repaint();
    }

    const auto overClose = EditorLayout::closeBox (getWidth()).contains (e.position);
    if (overClose != closeHovered)
    {
        closeHovered = overClose;
        repaint();
    }
}

void AboutView::mouseExit (const juce::MouseEvent&)
{
    resetPointer();
    repaint();
}

void AboutView::mouseDown (const juce::MouseEvent& e)
{
    // Assigned on every press, so a press elsewhere or with another button also clears an earlier
    // one.
    linkPressed = e.mods.isLeftButtonDown() && linkArea().contains (e.position);
    pressPoint = e.position;
}

void AboutView::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupMenuRelease (e))
        return;

    const auto p = e.position;
    // Press and release must both lie on the link and close together: a shift of 3 across and 4
    // down is a distance of 5 and opens the page, while 6 and 8 gives 10 and counts as a drag.
    if (linkPressed && linkArea().contains (p) && pressPoint.getDistanceFrom (p) < stillClickDistance
        && openWebPage != nullptr)
        openWebPage (juce::URL (AboutCredits::authorUrl));
    // Cleared before onClose runs, so the press is used up whatever that callback does.
    linkPressed = false;

    if (EditorLayout::closeBox (getWidth()).contains (p) && onClose != nullptr)
        onClose();
}

void AboutView::drawCaption (juce::Graphics& g, const juce::String& text, Area area, float height, bool inLanguageFace,
                             uint32_t colour, Justification justification) const
{
    // The language face needs both a caption that asks for it and a language that uses it; build
    // data passes false. The sibilo:: prefix selects the free function, as the plain name would
    // find this method again.
    sibilo::drawCaption (g, text, area, height, inLanguageFace && languageFace(), colour, justification);
}

void AboutView::drawParagraph (juce::Graphics& g, const juce::String& text, Area area, float height) const
{
    const auto font = editorFont (languageFace(), height);

    juce::AttributedString paragraph;
    paragraph.setJustification (Justification::topLeft);
    paragraph.setWordWrap (juce::AttributedString::byWord);
    paragraph.setLineSpacing (paragraphLineSpacing);
    // Lines are broken with the same font and width that the layout uses below, so the measured
    // breaks match what is drawn.
    paragraph.append (breakLinesToFit (text, font, area.getWidth()), font, Colour (paletteText));

    juce::TextLayout layout;
    layout.createLayout (paragraph, area.getWidth());
    layout.draw (g, area);
}

void AboutView::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto w = (float) width;
    const auto h = (float) getHeight();
    const auto left = Justification::centredLeft;

    g.fillAll (Colour (paletteBase));
    drawBevelFrame (g, 1.0f, 1.0f, w - 1.0f, h - 1.0f, paletteMuted, paletteLine);

    // Close box, framed only under the pointer.
    const auto close = EditorLayout::closeBox (width);
    if (closeHovered)
    {
        g.setColour (Colour (palettePanel));
        g.fillRect (close);
        drawBevelFrame (g, close.getX(), close.getY(), close.getRight(), close.getBottom(), paletteMuted, paletteLine);
    }
    // In a 960 pixel window the cross is centred at 932 and spans 927 to 937.
    const auto cx = w - 28.0f;
    g.setColour (Colour (closeHovered ? paletteAccent : paletteText));
    g.drawLine (cx - 5.0f, 16.5f, cx + 5.0f, 26.5f, crossThickness);
    g.drawLine (cx + 5.0f, 16.5f, cx - 5.0f, 26.5f, crossThickness);

    const auto half = (float) (width / 2);
    g.setColour (Colour (paletteText));
    // The lettering keeps its proportions: at about 696 by 84 units the height of 30 is the
    // tighter limit, giving a width of about 249 inside the 262 available.
    g.fillPath (wordmark, wordmark.getTransformToScaleToFit ({ half - 131.0f, 62.0f, 262.0f, 30.0f }, true));
    drawCaption (g, localised (Texts::About::tagline, language), { half - 245.0f, 108.0f, 490.0f, 28.0f }, 16, true,
                 paletteText, Justification::centred);

    etchedRule (g, width, 155.0f);

    // Left column: version and build.
    drawCaption (g, localised (Texts::About::versionLabel, language) + "  " + AboutCredits::version,
                 { 46, 184, 258, 26 }, 16, true, paletteText, left);
    drawCaption (g, localised (Texts::About::buildLabel, language), { 46, 227, 258, 22 }, 13, true, paletteMuted, left);
    drawCaption (g, juce::String::fromUTF8 (AboutCredits::buildStamp), { 46, 251, 258, 24 }, 14, false, paletteText,
                 left);
    drawCaption (g, juce::String::fromUTF8 (AboutCredits::platformLine), { 46, 290, 258, 23 }, 13, false, paletteMuted,
                 left);

    g.setColour (Colour (paletteLine));
    g.fillRect (318.0f, 180.0f, 1.0f, 279.0f);

    // Right column: the project, the credits with the author link, the notice.
    const auto cw = (float) (width - 386);
    // At a width of 960, cw is 574 and the column ends at 916.
    drawCaption (g, localised (Texts::About::projectHeading, language), { 342.0f, 183.0f, cw, 26.0f }, 16, true,
                 paletteText, left);
    drawParagraph (g, localised (Texts::About::projectParagraph, language), { 342.0f, 220.0f, cw, 65.0f }, 14);
    drawCaption (g, localised (Texts::About::creditsHeading, language), { 342.0f, 280.0f, cw, 26.0f }, 16, true,
                 paletteText, left);
    drawCaption (g, localised (Texts::About::conceptCredit, language), { 342.0f, 310.0f, cw, 22.0f }, 13, true,
                 paletteText, left);

    const auto size = linkSize();
    // Clicks and hover are tested against EditorLayout::authorLink(), so moving this text means
    // moving that area too.
    drawCaption (g, authorName(),
                 { 342.0f, 333.0f, (float) juce::roundToInt (size.x), (float) juce::roundToInt (size.y) },
                 linkFontHeight, true, linkHovered ? linkHoverColour : paletteAccent, left);
    // An empty name measures just the 2 pixels of padding and gets no underline. Otherwise the
    // line lies at 333 + 23 - 2 = 354.
    if (linkHovered && size.x > 2.0f)
    {
        g.setColour (Colour (paletteAccent));
        g.fillRect (342.0f, (float) juce::roundToInt (333.0f + size.y - 2.0f), size.x - 2.0f, 1.0f);
    }

    drawParagraph (
        g, localised (Texts::About::programmingCredit, language) + juce::String::fromUTF8 (AboutCredits::assistantName),
        { 342.0f, 369.0f, cw, 38.0f }, 13);
    drawParagraph (g, localised (Texts::About::notice, language), { 342.0f, 410.0f, cw, 57.0f }, 13);

    etchedRule (g, width, 486.0f);

    // A logo that could not be parsed is null, and its place stays empty.
    if (makerLogo != nullptr)
        makerLogo->drawWithin (g, { 49.0f, 508.0f, 338.0f, 36.0f }, juce::RectanglePlacement::centred, 1.0f);
    // Starting at w - 424 with a width of 375, this box ends 49 pixels from the right edge,
    // mirroring the left logo's margin.
    if (labelLogo != nullptr)
        labelLogo->drawWithin (g, { w - 424.0f, 509.0f, 375.0f, 34.0f }, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace sibilo
