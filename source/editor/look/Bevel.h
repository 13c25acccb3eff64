#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace sibilo
{
// The interface's one frame: 1-pixel lines, the first colour along the top and left
// edges and the second along the bottom and right. Light first reads as raised, dark
// first as sunken.
void drawBevelFrame (juce::Graphics& g, float left, float top, float right, float bottom, uint32_t topLeft,
                     uint32_t bottomRight);
} // namespace sibilo
