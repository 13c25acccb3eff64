/*
 * Draws a rectangular frame as four lines, the bottom and right pair last, so that its colour wins
 * where the two pairs meet.
 */
#include "editor/look/Bevel.h"

namespace sibilo
{
void drawBevelFrame (juce::Graphics& g, float left, float top, float right, float bottom, uint32_t topLeft,
                     uint32_t bottomRight)
{
    g.setColour (juce::Colour (topLeft));
    g.drawLine (left, top, right, top);
    g.drawLine (left, top, left, bottom);
    g.setColour (juce::Colour (bottomRight));
    g.drawLine (left, bottom, right, bottom);
    g.drawLine (right, top, right, bottom);
}
} // namespace sibilo
