// The pointer over the editor's own surface (not its controls, nor the About view,
// which handle theirs): the title in the header, and the wheel around the bank.
#include "editor/MouseClicks.h"
#include "editor/SibiloEditor.h"
#include "editor/layout/EditorLayout.h"

namespace sibilo
{
void SibiloEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto overTitle = EditorLayout::titleHotSpot().contains (e.position);
    if (overTitle != titleHovered)
    {
        titleHovered = overTitle;
        repaint();
    }
}

void SibiloEditor::mouseExit (const juce::MouseEvent&)
{
    titleHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void SibiloEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! isPopupMenuRelease (e) && EditorLayout::titleHotSpot().contains (e.position))
        setAboutOpen (true);
}

void SibiloEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Around the bank (its frame, the dB scale) the wheel scrolls the bank too; not
    // while the About view hides it, which would leave it scrolled unseen.
    if (! isAboutOpen() && e.originalComponent == this && e.y >= EditorLayout::bankWheelTop
        && e.y <= EditorLayout::bankWheelBottom)
        channelViewport.scrollByWheel (wheel);
}
} // namespace sibilo
