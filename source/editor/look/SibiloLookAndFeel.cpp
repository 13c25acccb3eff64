/*
 * Draws the editor's buttons, combo boxes, sliders and dials from the shared palette plus fixed
 * colours for faders and dials. JUCE calls the overridden methods while a component paints; they
 * keep no state and work from the arguments, the component and, for faders, its "meter" and "hold"
 * properties. Vertical sliders go to the meter fader, other linear styles to the groove slider.
 * Shapes are painted back to front, so the order of fills and strokes decides what stays visible.
 * Raised and sunken looks use the same bevel frame with its two colours swapped.
 */
#include "editor/look/SibiloLookAndFeel.h"

#include "editor/look/Bevel.h"
#include "editor/look/EditorFont.h"
#include "editor/look/LedScale.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
using juce::Colour;

constexpr float controlFontHeight = 13.0f;
constexpr float buttonHighlightAmount = 0.15f;

// Fixed colours of the fader and the dial.
constexpr uint32_t holdMarkColour = 0xFFFFEE8A;
constexpr uint32_t thumbBodyColour = 0xFFADB6AF;
constexpr uint32_t litTickColour = 0xFFC79B63;
constexpr uint32_t knobShadowColour = 0xFF101616;
constexpr uint32_t knobBodyColour = 0xFF737E7B;
constexpr uint32_t outerRingLight = 0xFFC1C7BD;
constexpr uint32_t outerRingDark = 0xFF232B2B;
constexpr uint32_t middleRingLight = 0xFF929C92;
constexpr uint32_t middleRingDark = 0xFF424C49;
constexpr uint32_t knurlRightHalf = 0xFF303B38;
constexpr uint32_t knurlLeftHalf = 0xFFA2ADA1;
constexpr uint32_t capColour = 0xFF67736B;
constexpr uint32_t capRingLight = 0xFFB0B9A9;
constexpr uint32_t capRingDark = 0xFF28312E;
constexpr uint32_t pointerShadowColour = 0xFF1B2420;
constexpr uint32_t pointerColour = 0xFFECEBD3;

// Alpha bytes of the translucent variants.
constexpr uint8_t unlitSegmentAlpha = 0x1A;
constexpr uint8_t faderTickAlpha = 0x99;
constexpr uint8_t thumbShadowAlpha = 0x66;
constexpr uint8_t unlitKnobTickAlpha = 0x80;
constexpr uint8_t disabledKnobCoverAlpha = 0x8C;

constexpr float pi = juce::MathConstants<float>::pi;

// Replaces whatever alpha argb carries. The uint8_t parameter picks the byte overload of
// withAlpha; a float would be read as an opacity from 0 to 1.
Colour withAlphaByte (uint32_t argb, uint8_t alpha)
{
    return Colour (argb).withAlpha (alpha);
}

void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness = 1.0f)
{
    g.drawLine (x1, y1, x2, y2, thickness);
}

// Angles are in radians clockwise from twelve o'clock, as JUCE gives them for rotary sliders. The
// cosine is subtracted because y grows downwards: centre (50, 50) and radius 10 give (50, 40) at
// angle 0 and (60, 50) at pi / 2.
juce::Point<float> onDial (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// Two arcs about the dial's centre: the upper-left half lit, the lower-right half in shade.
void bevelRing (juce::Graphics& g, float cx, float cy, float r, float inset, float thickness, uint32_t light,
                uint32_t dark)
{
    // The stroke is centred on this radius, so inset 1 with thickness 2 covers r - 2 to r.
    const auto radius = r - inset;
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path lit;
    // Runs from the lower left over the top to the upper right; the shaded arc starts where this
    // one ends. Butt ends keep the two from overlapping at the joins.
    lit.addCentredArc (cx, cy, radius, radius, 0.0f, -0.75f * pi, 0.25f * pi, true);
    g.setColour (Colour (light));
    g.strokePath (lit, stroke);

    juce::Path shaded;
    shaded.addCentredArc (cx, cy, radius, radius, 0.0f, 0.25f * pi, 1.25f * pi, true);
    g.setColour (Colour (dark));
    g.strokePath (shaded, stroke);
}

// A property that was never set reads as 0, so a slider without level data can still be drawn.
double numericProperty (const juce::Component& c, const char* name)
{
    return (double) c.getProperties().getWithDefault (name, 0.0);
}
} // namespace

SibiloLookAndFeel::SibiloLookAndFeel()
{
    installEditorTypefaces();

    setColour (juce::Slider::textBoxTextColourId, Colour (paletteAccent));
    setColour (juce::Slider::textBoxBackgroundColourId, Colour (paletteWell));
    setColour (juce::Slider::textBoxOutlineColourId, Colour (paletteLine));
    setColour (juce::TextButton::textColourOffId, Colour (paletteText));
    setColour (juce::TextButton::textColourOnId, Colour (paletteAccent));
    setColour (juce::ScrollBar::thumbColourId, Colour (0xFF65737A));
    setColour (juce::ScrollBar::backgroundColourId, Colour (0xFF1B2429));
    setColour (juce::PopupMenu::backgroundColourId, Colour (paletteWell));
    setColour (juce::PopupMenu::textColourId, Colour (paletteText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (paletteBase));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (paletteAccent));
}

SibiloLookAndFeel::~SibiloLookAndFeel() = default;

// Colours set on the slider itself take precedence over those of a look-and-feel, so these hold
// even if another look-and-feel is in use.
void colourTextBox (juce::Slider& slider)
{
    slider.setColour (juce::Slider::textBoxTextColourId, Colour (paletteAccent));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, Colour (paletteWell));
    slider.setColour (juce::Slider::textBoxOutlineColourId, Colour (paletteLine));
}

// The background colour passed in is ignored. A toggled-on button gets the dark face even under
// the mouse; one that is only held down keeps its normal or highlighted face and shows the press
// through the swapped frame colours alone.
void SibiloLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto on = button.getToggleState();

    if (on)
        g.setColour (Colour (paletteWell));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (Colour (paletteBase).brighter (buttonHighlightAmount));
    else
        g.setColour (Colour (paletteBase));
    g.fillRect (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));

    const auto sunken = shouldDrawButtonAsDown || on;
    drawBevelFrame (g, 1.0f, 1.0f, w - 1.0f, h - 1.0f, sunken ? paletteLine : paletteMuted,
                    sunken ? paletteMuted : paletteLine);
}

// The suggested height is ignored, so button text has the same size as combo box and label text.
juce::Font SibiloLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return editorFont (false, controlFontHeight);
}

void SibiloLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (Colour (paletteWell));
    g.fillRect (0.0f, 0.0f, w, h);
    drawBevelFrame (g, 0.0f, 0.0f, w, h, paletteLine, paletteMuted);

    // A small arrow, 8 by 5 pixels, its right corner 6 pixels in from the edge.
    const auto middle = (float) (height / 2);
    juce::Path arrow;
    arrow.addTriangle (w - 14.0f, middle - 2.0f, w - 6.0f, middle - 2.0f, w - 10.0f, middle + 3.0f);
    g.setColour (Colour (paletteAccent));
    g.fillPath (arrow);
}

juce::Font SibiloLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return editorFont (false, controlFontHeight);
}

juce::Font SibiloLookAndFeel::getLabelFont (juce::Label&)
{
    return editorFont (false, controlFontHeight);
}

void SibiloLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only this style gets the level meter. The groove slider reads sliderPos as an x position,
    // the fader as a y position.
    if (style == juce::Slider::LinearVertical)
        drawMeterFader (g, x, y, width, height, sliderPos, slider);
    else
        drawGrooveSlider (g, x, y, width, height, sliderPos);
}

void SibiloLookAndFeel::drawMeterFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        juce::Slider& slider)
{
    const auto cx = (float) (x + width / 2);
    const auto top = (float) y;
    const auto h = (float) height;
    const auto bottom = top + h;

    // Track: a sunken well.
    g.setColour (Colour (paletteWell));
    g.fillRect (cx - 7.0f, top, 14.0f, h);
    drawBevelFrame (g, cx - 7.0f, top, cx + 7.0f, bottom, paletteLine, paletteMuted);

    const auto meter = (float) numericProperty (slider, "meter");
    const auto hold = (float) numericProperty (slider, "hold");

    // Reach of the scale ticks from the centre line. A width of 30 gives 13, so the ticks run from
    // 10 to 13 pixels out; wide faders stop at 21.
    const auto half = std::min ((float) width / 2.0f - 2.0f, 21.0f);
    const auto segmentPitch = h / (float) LedScale::segmentCount;
    // Leaves a one-pixel gap above and below: a pitch of 8 gives segments 6 high, and segment 0
    // lies from 7 to 1 pixels above the bottom. The minimum of 1 keeps segments visible on a very
    // short track.
    const auto segmentHeight = std::max (segmentPitch - 2.0f, 1.0f);

    for (int k = 0; k < LedScale::segmentCount; ++k)
    {
        const auto colour = LedScale::segmentColour (k);
        g.setColour (LedScale::isLit (meter, k) ? Colour (colour) : withAlphaByte (colour, unlitSegmentAlpha));
        g.fillRect (cx - 5.0f, bottom - (float) (k + 1) * segmentPitch + 1.0f, 10.0f, segmentHeight);
    }

    if (LedScale::showsHold (hold))
    {
        const auto yh = top + LedScale::holdFractionFromTop (hold) * h;
        g.setColour (Colour (holdMarkColour));
        line (g, cx - 6.0f, yh, cx + 6.0f, yh);
    }

    // Scale ticks at every sixth of the track (12 dB apart), either side of the track.
    constexpr int scaleDivisions = 6;
    g.setColour (withAlphaByte (paletteMuted, faderTickAlpha));
    for (int i = 0; i <= scaleDivisions; ++i)
    {
        // Multiplying before the integer division keeps the ticks on whole pixels and the last one
        // exactly at the bottom: a height of 200 gives 0, 33, 66, 100 and so on to 200.
        const auto yi = top + (float) (i * height / scaleDivisions);
        line (g, cx - half, yi, cx - 10.0f, yi);
        line (g, cx + 10.0f, yi, cx + half, yi);
    }

    // Thumb: a raised cap 10 pixels high with a grip line at the value.
    constexpr float thumbHeight = 10.0f;
    const auto tw = std::min ((float) width / 2.0f - 1.0f, 18.0f);
    const auto thumbTop = sliderPos - 5.0f;
    g.setColour (withAlphaByte (paletteText, thumbShadowAlpha));
    // Lies 1 pixel right of the thumb and 2 pixels below it and is painted first, so only its
    // right and lower edges remain visible.
    g.fillRect (cx - tw + 1.0f, sliderPos - 3.0f, 2.0f * tw, thumbHeight);
    g.setColour (Colour (thumbBodyColour));
    g.fillRect (cx - tw, thumbTop, 2.0f * tw, thumbHeight);
    drawBevelFrame (g, cx - tw, thumbTop, cx + tw, thumbTop + thumbHeight, paletteMuted, paletteLine);
    g.setColour (Colour (paletteText));
    line (g, cx - tw + 3.0f, sliderPos, cx + tw - 3.0f, sliderPos);
}

void SibiloLookAndFeel::drawGrooveSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos)
{
    const auto left = (float) x;
    const auto w = (float) width;
    const auto cy = (float) (y + height / 2);

    g.setColour (Colour (paletteLine));
    g.fillRect (left, cy - 2.0f, w, 4.0f);
    g.setColour (Colour (paletteMuted));
    // The light line along the lower edge makes the groove look cut in, as if lit from above.
    line (g, left, cy + 2.0f, left + w, cy + 2.0f);

    g.setColour (Colour (paletteBase));
    g.fillRect (sliderPos - 5.0f, cy - 8.0f, 10.0f, 16.0f);
    drawBevelFrame (g, sliderPos - 5.0f, cy - 8.0f, sliderPos + 5.0f, cy + 8.0f, paletteMuted, paletteLine);
}

void SibiloLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const juce::Graphics::ScopedSaveState saved (g);

    const auto cx = (float) x + (float) width / 2.0f;
    const auto cy = (float) y + (float) height / 2.0f;
    // The 6-pixel margin leaves room for the ticks, which reach r + 5. A 60 by 60 area gives 24;
    // from 64 upwards the radius stays at 26.
    const auto r = std::min ((float) std::min (width, height) / 2.0f - 6.0f, 26.0f);
    const auto span = rotaryEndAngle - rotaryStartAngle;

    // Scale: eleven ticks outside the dial, lit up to the value.
    constexpr int scaleSteps = 10;
    for (int i = 0; i <= scaleSteps; ++i)
    {
        const auto a = rotaryStartAngle + (float) i * span / (float) scaleSteps;
        // Tick i lights once the value reaches i tenths: 0.35 lights ticks 0 to 3, and tick 0 is
        // lit even at the minimum.
        const auto lit = (float) scaleSteps * sliderPosProportional >= (float) i;
        g.setColour (lit ? Colour (litTickColour) : withAlphaByte (paletteMuted, unlitKnobTickAlpha));
        const auto inner = onDial (cx, cy, r + 3.0f, a);
        const auto outer = onDial (cx, cy, r + 5.0f, a);
        line (g, inner.x, inner.y, outer.x, outer.y);
    }

    // Shadow below and to the right, then the body with its two bevelled rings.
    g.setColour (Colour (knobShadowColour));
    // One pixel larger in radius than the body, with its centre 1.5 pixels right and 2.5 down, so
    // a rim shows at the lower right.
    g.fillEllipse (cx - r + 0.5f, cy - r + 1.5f, 2.0f * r + 2.0f, 2.0f * r + 2.0f);
    g.setColour (Colour (knobBodyColour));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    bevelRing (g, cx, cy, r, 1.0f, 2.0f, outerRingLight, outerRingDark);
    // Spans r - 4.5 to r - 2.5, just inside the outer ring's r - 2 to r; the knurl marks are drawn
    // later and overlap it.
    bevelRing (g, cx, cy, r, 3.5f, 2.0f, middleRingLight, middleRingDark);

    // Knurling: 24 short marks, dark on the right half and light on the left.
    constexpr int knurlCount = 24;
    for (int i = 0; i < knurlCount; ++i)
    {
        // Marks go clockwise in 15-degree steps from mark 0 at the top to mark 12 at the bottom,
        // so the first half of the count is the right side.
        const auto a = (float) i * 2.0f * pi / (float) knurlCount;
        g.setColour (Colour (i < knurlCount / 2 ? knurlRightHalf : knurlLeftHalf));
        const auto inner = onDial (cx, cy, r - 5.0f, a);
        const auto outer = onDial (cx, cy, r - 3.0f, a);
        line (g, inner.x, inner.y, outer.x, outer.y);
    }

    const auto capDiameter = std::max (2.0f * r - 12.0f, 0.0f);
    g.setColour (Colour (capColour));
    g.fillEllipse (cx - r + 6.0f, cy - r + 6.0f, capDiameter, capDiameter);
    bevelRing (g, cx, cy, r, 6.0f, 1.0f, capRingLight, capRingDark);

    // Pointer from a quarter of the radius to three quarters, with its shadow.
    const auto angle = rotaryStartAngle + sliderPosProportional * span;
    const auto p1 = onDial (cx, cy, 0.25f * r, angle);
    const auto p2 = onDial (cx, cy, 0.76f * r, angle);
    constexpr float shadowOffset = 1.2f;
    g.setColour (Colour (pointerShadowColour));
    line (g, p1.x + shadowOffset, p1.y + shadowOffset, p2.x + shadowOffset, p2.y + shadowOffset, 4.0f);
    g.setColour (Colour (pointerColour));
    line (g, p1.x, p1.y, p2.x, p2.y, 3.0f);

    // Painted last over the whole area, this fades ticks and dial together towards the window
    // background.
    if (! slider.isEnabled())
    {
        g.setColour (withAlphaByte (paletteBase, disabledKnobCoverAlpha));
        g.fillRect (x, y, width, height);
    }
}
} // namespace sibilo
