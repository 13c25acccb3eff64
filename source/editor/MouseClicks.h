#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sibilo
{
// A release that belongs to a popup-menu click (the right button, or control with the
// left) is no click on the title, the close box or the author link.
inline bool isPopupMenuRelease (const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu() || (e.mods.isCtrlDown() && e.mods.isLeftButtonDown());
}
} // namespace sibilo
