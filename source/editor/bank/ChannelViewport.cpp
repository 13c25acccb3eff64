#include "editor/bank/ChannelViewport.h"

#include "editor/layout/EditorLayout.h"

#include <cmath>

namespace sibilo
{
void ChannelViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A slider that passed the wheel on (a disabled one, or its text box) keeps it.
    if (e.originalComponent != nullptr && e.originalComponent != this)
        for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
            if (dynamic_cast<juce::Slider*> (c) != nullptr)
                return;

    scrollByWheel (wheel);
}

void ChannelViewport::scrollByWheel (const juce::MouseWheelDetails& wheel)
{
    const auto delta = std::abs (wheel.deltaY) < std::abs (wheel.deltaX) ? wheel.deltaX : wheel.deltaY;
    setViewPosition (getViewPositionX() - juce::roundToInt (delta * (float) EditorLayout::bankWheelPixelsPerUnit),
                     getViewPositionY());
}
} // namespace sibilo
