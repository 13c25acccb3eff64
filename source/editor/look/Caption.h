#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace sibilo
{
// One line of text painted by the editor itself, in the editor font at the given
// height, ending in an ellipsis where it does not fit its box.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool cjkFace,
                  uint32_t colour, juce::Justification justification);
} // namespace sibilo
