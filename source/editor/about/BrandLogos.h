#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sibilo
{
// An embedded SVG document as a drawable; empty when there is no data or it does
// not parse, so that a damaged logo is simply left out.
std::unique_ptr<juce::Drawable> parseLogo (const char* data, int sizeInBytes);

std::unique_ptr<juce::Drawable> makerLogoDrawable();
std::unique_ptr<juce::Drawable> labelLogoDrawable();
} // namespace sibilo
