/*
 * Draws one line of text, leaving the graphics context set to its colour and font for whatever the
 * caller draws next.
 */
#include "editor/look/Caption.h"

#include "editor/look/EditorFont.h"

namespace sibilo
{
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool cjkFace,
                  uint32_t colour, juce::Justification justification)
{
    g.setColour (juce::Colour (colour));
    g.setFont (editorFont (cjkFace, height));
    g.drawText (text, area, justification, true);
}
} // namespace sibilo
