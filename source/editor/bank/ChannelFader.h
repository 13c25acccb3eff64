#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sibilo
{
// One band's gain fader. A plain left press does not move the fader the slider way:
// it starts a drawing stroke across the bank, and the drags and the release of that
// press go to the stroke too. Double-clicks and other buttons reach the slider.
class ChannelFader : public juce::Slider
{
public:
    using MouseHandler = std::function<void (const juce::MouseEvent&)>;

    ChannelFader() = default;
    ~ChannelFader() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Also gives the tooltip to the text box, which the slider otherwise only copies
    // when it re-creates the box, so that the status line never shows a stale span.
    void setTooltip (const juce::String& newTooltip) override;

    MouseHandler onDrawStart;
    MouseHandler onDrawMove;
    MouseHandler onDrawEnd;

private:
    bool forwarding = false; // the current press belongs to a drawing stroke

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelFader)
};
} // namespace sibilo
