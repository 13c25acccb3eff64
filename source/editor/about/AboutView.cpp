// The About view: a full-window panel opened from the product lettering in the
// header, with version data, credits, the author link and the two logos.
#include "editor/SibiloEditor.h"
#include "editor/about/AboutCredits.h"
#include "editor/about/BrandLogos.h"
#include "editor/layout/EditorLayout.h"
#include "editor/look/Bevel.h"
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
    if (width < 81)
        return;
    g.setColour (Colour (paletteLine));
    g.fillRect (40.0f, y, (float) width - 80.0f, 1.0f);
    g.setColour (Colour (paletteMuted));
    g.fillRect (40.0f, y + 1.0f, (float) width - 80.0f, 1.0f);
}
} // namespace

void SibiloEditor::loadLogos()
{
    makerLogo = makerLogoDrawable();
    labelLogo = labelLogoDrawable();
}

juce::String SibiloEditor::authorName() const
{
    return localised (
        { AboutCredits::authorNameEnglish, AboutCredits::authorNameChinese, AboutCredits::authorNameJapanese },
        languageIndex());
}

juce::Point<float> SibiloEditor::linkSize() const
{
    return { editorFont (languageFace(), linkFontHeight).getStringWidthFloat (authorName()) + 2.0f, linkBoxHeight };
}

void SibiloEditor::setAboutOpen (bool open)
{
    endDrawGestures();
    aboutOpen = open;
    linkPressed = linkHovered = titleHovered = closeHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hoverHelpText.clear();
    for (auto* child : getChildren())
        child->setVisible (! open);
    repaint();
}

void SibiloEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto size = linkSize();

    const auto overLink = aboutOpen && EditorLayout::authorLink (size.x, size.y).contains (p);
    if (overLink != linkHovered)
    {
        linkHovered = overLink;
        repaint();
    }

    const auto overTitle = ! aboutOpen && EditorLayout::titleHotSpot().contains (p);
    const auto overClose = aboutOpen && EditorLayout::closeBox (getWidth()).contains (p);
    if (overTitle != titleHovered || overClose != closeHovered)
    {
        titleHovered = overTitle;
        closeHovered = overClose;
        repaint();
    }
}

void SibiloEditor::mouseExit (const juce::MouseEvent&)
{
    linkPressed = linkHovered = titleHovered = closeHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void SibiloEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto size = linkSize();
    linkPressed =
        aboutOpen && e.mods.isLeftButtonDown() && EditorLayout::authorLink (size.x, size.y).contains (e.position);
    aboutPressPoint = e.position;
}

void SibiloEditor::mouseUp (const juce::MouseEvent& e)
{
    // A popup-menu click (right button, or control with the left) does nothing here.
    if (e.mods.isPopupMenu() || (e.mods.isCtrlDown() && e.mods.isLeftButtonDown()))
        return;

    const auto p = e.position;
    if (! aboutOpen)
    {
        if (EditorLayout::titleHotSpot().contains (p))
            setAboutOpen (true);
        return;
    }

    const auto size = linkSize();
    if (linkPressed && EditorLayout::authorLink (size.x, size.y).contains (p)
        && aboutPressPoint.getDistanceFrom (p) < stillClickDistance && openWebPage != nullptr)
        openWebPage (juce::URL (AboutCredits::authorUrl));
    linkPressed = false;

    if (EditorLayout::closeBox (getWidth()).contains (p))
        setAboutOpen (false);
}

void SibiloEditor::drawParagraph (juce::Graphics& g, const juce::String& text, Area area, float height) const
{
    const auto font = editorFont (languageFace(), height);

    juce::AttributedString paragraph;
    paragraph.setJustification (Justification::topLeft);
    paragraph.setWordWrap (juce::AttributedString::byWord);
    paragraph.setLineSpacing (paragraphLineSpacing);
    paragraph.append (breakLinesToFit (text, font, area.getWidth()), font, Colour (paletteText));

    juce::TextLayout layout;
    layout.createLayout (paragraph, area.getWidth());
    layout.draw (g, area);
}

void SibiloEditor::paintAboutView (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto w = (float) width;
    const auto h = (float) getHeight();
    const auto language = languageIndex();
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
    const auto cx = w - 28.0f;
    g.setColour (Colour (closeHovered ? paletteAccent : paletteText));
    g.drawLine (cx - 5.0f, 16.5f, cx + 5.0f, 26.5f, crossThickness);
    g.drawLine (cx + 5.0f, 16.5f, cx - 5.0f, 26.5f, crossThickness);

    const auto half = (float) (width / 2);
    g.setColour (Colour (paletteText));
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
    drawCaption (g, localised (Texts::About::projectHeading, language), { 342.0f, 183.0f, cw, 26.0f }, 16, true,
                 paletteText, left);
    drawParagraph (g, localised (Texts::About::projectParagraph, language), { 342.0f, 220.0f, cw, 65.0f }, 14);
    drawCaption (g, localised (Texts::About::creditsHeading, language), { 342.0f, 280.0f, cw, 26.0f }, 16, true,
                 paletteText, left);
    drawCaption (g, localised (Texts::About::conceptCredit, language), { 342.0f, 310.0f, cw, 22.0f }, 13, true,
                 paletteText, left);

    const auto size = linkSize();
    drawCaption (g, authorName(),
                 { 342.0f, 333.0f, (float) juce::roundToInt (size.x), (float) juce::roundToInt (size.y) },
                 linkFontHeight, true, linkHovered ? linkHoverColour : paletteAccent, left);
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

    if (makerLogo != nullptr)
        makerLogo->drawWithin (g, { 49.0f, 508.0f, 338.0f, 36.0f }, juce::RectanglePlacement::centred, 1.0f);
    if (labelLogo != nullptr)
        labelLogo->drawWithin (g, { w - 424.0f, 509.0f, 375.0f, 34.0f }, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace sibilo
