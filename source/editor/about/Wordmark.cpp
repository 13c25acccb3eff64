#include "editor/about/Wordmark.h"

#include "editor/about/WordmarkOutline.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sibilo
{
juce::Path buildWordmark()
{
    auto path = juce::Drawable::parseSVGPath (wordmarkOutline);
    path.setUsingNonZeroWinding (true); // overlapping strokes of a letter merge
    return path;
}
} // namespace sibilo
