#pragma once

#include "editor/bank/ChannelFader.h"
#include "editor/layout/EditorLayout.h"
#include "engine/design/BandLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace sibilo
{
class SibiloProcessor;

// The scrolled content of the channel bank: a raised cell per band with its number and
// centre frequency, the bank's caption where few bands leave room, and the faders as
// children. Painting keeps the faders' tooltips in step with the band layout and the
// language. Presses on the strip itself (between and above the faders) start drawing
// strokes, as presses on the faders do.
class ChannelStrip : public juce::Component
{
public:
    using MouseHandler = std::function<void (const juce::MouseEvent&)>;

    // The faders are the editor's; the strip shows them and names their bands.
    ChannelStrip (SibiloProcessor& processor, std::array<ChannelFader, maxBands>& faders);

    // The columns and the language to paint, as the editor last laid them out.
    void setColumns (int bandCount, double bandWidth);
    void setLanguage (int languageIndex);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    MouseHandler onDrawStart;
    MouseHandler onDrawMove;
    MouseHandler onDrawEnd;

private:
    SibiloProcessor& processor;
    std::array<ChannelFader, maxBands>& faders;
    int bandCount = EditorLayout::firstBandCount;
    double bandWidth = EditorLayout::firstBandWidth;
    int language = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStrip)
};
} // namespace sibilo
