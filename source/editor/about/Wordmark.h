#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sibilo
{
// "Vestral Sibilo" as filled outline lettering, about 696 units wide and 84 high;
// drawn scaled to fit wherever it appears.
juce::Path buildWordmark();
} // namespace sibilo
