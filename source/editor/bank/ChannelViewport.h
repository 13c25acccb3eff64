#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sibilo
{
// Scrolls the channel bank sideways. The wheel over a fader belongs to that fader;
// anywhere else in the bank it scrolls, vertical wheels included, by a fixed number
// of pixels per wheel unit.
class ChannelViewport : public juce::Viewport
{
public:
    ChannelViewport() = default;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Moves the view sideways by a wheel movement, clamped to the strip.
    void scrollByWheel (const juce::MouseWheelDetails& wheel);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelViewport)
};
} // namespace sibilo
