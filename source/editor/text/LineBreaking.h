#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sibilo
{
// Breaks a paragraph into lines no wider than maxWidth in the given font, at spaces
// and between Chinese or Japanese characters (never before closing punctuation such
// as "。" or "）", never after an opening bracket), and returns it with the breaks as
// "\n". Explicit "\n" breaks are kept. JUCE 7's own layout on Linux breaks only at
// spaces, which leaves CJK sentences running past the edge.
juce::String breakLinesToFit (const juce::String& text, const juce::Font& font, float maxWidth);
} // namespace sibilo
