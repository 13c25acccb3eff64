/*
 * Splits mouse gestures between the slider and a drawing stroke. The press makes the choice and
 * records it in one flag, which the drag and the release then follow.
 */
#include "editor/bank/ChannelFader.h"

namespace sibilo
{
ChannelFader::~ChannelFader() = default;

void ChannelFader::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        // The second click of a double-click has a count of 2, which clears the flag and lets the
        // slider handle it. With no handler set, a single press is still kept from the slider.
        forwarding = e.getNumberOfClicks() == 1;
        if (forwarding)
        {
            if (onDrawStart != nullptr)
                onDrawStart (e);
            return;
        }
    }
    else
    {
        forwarding = false;
    }
    juce::Slider::mouseDown (e);
}

void ChannelFader::mouseDrag (const juce::MouseEvent& e)
{
    if (forwarding)
    {
        if (onDrawMove != nullptr)
            onDrawMove (e);
        return;
    }
    juce::Slider::mouseDrag (e);
}

void ChannelFader::mouseUp (const juce::MouseEvent& e)
{
    if (forwarding)
    {
        // Cleared before the handler runs, so the gesture is already over for this fader during
        // the call.
        forwarding = false;
        if (onDrawEnd != nullptr)
            onDrawEnd (e);
        return;
    }
    juce::Slider::mouseUp (e);
}

void ChannelFader::setTooltip (const juce::String& newTooltip)
{
    juce::Slider::setTooltip (newTooltip);
    for (auto* child : getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*> (child))
            textBox->setTooltip (newTooltip);
}
} // namespace sibilo
