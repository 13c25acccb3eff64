/*
 * Checks the editor's layout arithmetic with plain numbers, without opening an editor. A requested
 * band count goes through bankLayoutFor, and the count and column width it returns feed
 * stripWidth; the column and fader checks pass their widths in directly. Expected values are
 * literal pixels, so a changed margin or column width has to be changed here too.
 */
#include "editor/layout/EditorLayout.h"

#include <gtest/gtest.h>

using namespace sibilo;

TEST (EditorLayout, KnobRowFillsTheWidth)
{
    const auto bounds = EditorLayout::controlBounds (960);
    // Eight knobs of 116 pixels fill 928, which leaves 16 on each side of 960: the last one ends
    // at 828 + 116 = 944.
    const int expectedX[] = { 16, 132, 248, 364, 480, 596, 712, 828 };
    for (size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ (bounds.knobs[k].getX(), expectedX[k]) << k;
        EXPECT_EQ (bounds.knobs[k].getWidth(), 116) << k;
        EXPECT_EQ (bounds.knobs[k].getY(), 443) << k;
    }
}

// 8 to 22 bands share the view exactly, more keep 38-pixel columns and scroll, fewer
// keep an eighth of the view each.
TEST (EditorLayout, BandColumns)
{
    struct Case
    {
        float bands;
        int count;
        double width;
        int stripWidth;
    };
    // Counts are clamped to 1 to 128 and lose their fraction, so 12.7 gives 12 bands. The strip
    // stays at least 836 wide: 5 columns need only 522.5.
    const Case cases[] = {
        { 22.0f, 22, 38.0, 836 }, { 23.0f, 23, 38.0, 874 },    { 128.0f, 128, 38.0, 4864 },
        { 8.0f, 8, 104.5, 836 },  { 5.0f, 5, 104.5, 836 },     { 1.0f, 1, 104.5, 836 },
        { 0.0f, 1, 104.5, 836 },  { 500.0f, 128, 38.0, 4864 }, { 12.7f, 12, 836.0 / 12.0, 836 },
    };
    for (const auto& c : cases)
    {
        const auto layout = EditorLayout::bankLayoutFor (c.bands);
        EXPECT_EQ (layout.bandCount, c.count) << c.bands;
        EXPECT_DOUBLE_EQ (layout.bandWidth, c.width) << c.bands;
        EXPECT_EQ (EditorLayout::stripWidth (layout.bandCount, layout.bandWidth), c.stripWidth) << c.bands;
    }

    // 22 columns of 38 pixels end exactly at the view's edge.
    EXPECT_EQ (EditorLayout::bandColumn (21, 38.0).x1, 836);

    // Half-pixel edges round to even: 0, 104, 209, 314, 418.
    const int expectedX0[] = { 0, 104, 209, 314, 418 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (EditorLayout::bandColumn (i, 104.5).x0, expectedX0[i]) << i;
}

TEST (EditorLayout, FaderInsideItsColumn)
{
    // Band indices start at 0 here: column 2 starts at 76, and 2 pixels come off each side.
    EXPECT_EQ (EditorLayout::faderBounds (2, 38.0), juce::Rectangle<int> (78, 43, 34, 170));
    EXPECT_EQ (EditorLayout::faderTextBoxWidth (2, 38.0), 34);
    // Wide columns cap the text box.
    EXPECT_EQ (EditorLayout::faderBounds (1, 104.5), juce::Rectangle<int> (106, 43, 101, 170));
    EXPECT_EQ (EditorLayout::faderTextBoxWidth (1, 104.5), 62);
}

TEST (EditorLayout, HotSpotsIncludeTheirLeftAndTopEdgesOnly)
{
    const auto title = EditorLayout::titleHotSpot();
    EXPECT_TRUE (title.contains (juce::Point<float> (4.0f, 4.0f)));
    EXPECT_TRUE (title.contains (juce::Point<float> (215.9f, 40.9f)));
    EXPECT_FALSE (title.contains (juce::Point<float> (216.0f, 20.0f)));
    EXPECT_FALSE (title.contains (juce::Point<float> (100.0f, 41.0f)));

    const auto close = EditorLayout::closeBox (960);
    EXPECT_TRUE (close.contains (juce::Point<float> (916.0f, 8.0f)));
    // The right edge, 916 + 32 = 948, is already outside.
    EXPECT_FALSE (close.contains (juce::Point<float> (948.0f, 20.0f)));
}
