#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sibilo
{
// The window's fixed geometry in pixels, as pure functions so that it can be checked
// without a window.
namespace EditorLayout
{
inline constexpr int editorWidth = 960;
inline constexpr int editorHeight = 566;

// The channel bank: a view of 836 pixels shows 8 to 22 bands exactly; more bands
// keep 38-pixel columns and scroll, fewer keep 104.5-pixel columns (an eighth of the
// view) and leave the rest of the strip empty.
inline constexpr int bankViewWidth = 836;
inline constexpr int fewestColumnsInView = 8;
inline constexpr int mostColumnsInView = 22;
inline constexpr double firstBandWidth = 38.0; // before the first layout
inline constexpr int firstBandCount = 16;      // likewise
inline constexpr int stripHeight = 218;
inline constexpr int bankScrollBarThickness = 15;

// A fader's place inside its band column, in strip coordinates.
inline constexpr int faderInset = 2;
inline constexpr int faderTop = 43;
inline constexpr int faderHeight = 170;
inline constexpr int faderTextBoxHeight = 23;
inline constexpr int widestFaderTextBox = 62;

// Presses between these strip heights (the fader tracks) start a drawing stroke;
// above are the band labels, below the text boxes.
inline constexpr float strokeTop = 43.0f;
inline constexpr float strokeBottom = 190.0f;

// The bank and the frame around it take the mouse wheel between these editor heights.
inline constexpr int bankWheelTop = 132;
inline constexpr int bankWheelBottom = 395;
inline constexpr int bankWheelPixelsPerUnit = 384;

// Value boxes: left of the horizontal sliders, below the knobs, the faders and the gain.
struct TextBoxSize
{
    int width = 0;
    int height = 0;
};
inline constexpr TextBoxSize knobTextBox { 105, 23 };
inline constexpr TextBoxSize bandsTextBox { 43, 24 };
inline constexpr TextBoxSize noiseWidthTextBox { 60, 24 };
inline constexpr TextBoxSize lowDelayTextBox { 75, 24 };
inline constexpr TextBoxSize gainTextBox { 53, 23 };
inline constexpr TextBoxSize firstFaderTextBox { 34, faderTextBoxHeight }; // until the first layout

struct BankLayout
{
    int bandCount = firstBandCount;
    double bandWidth = firstBandWidth;
};

// Band count and column width for the raw value of the band-count parameter
// (truncated; values outside 1..128 are clamped).
BankLayout bankLayoutFor (float bandsRawValue);

struct BandColumn
{
    int x0 = 0;
    int x1 = 0;
};

// Band i's column in the strip; edges are rounded to the nearest pixel, ties to even.
BandColumn bandColumn (int band, double bandWidth);

// The fader of band i, in strip coordinates, and the width of its text box.
juce::Rectangle<int> faderBounds (int band, double bandWidth);
int faderTextBoxWidth (int band, double bandWidth);

// The strip is never narrower than the view.
int stripWidth (int bandCount, double bandWidth);

// The band under a strip x coordinate (may lie outside 0..bandCount - 1).
int bandAt (float stripX, double bandWidth);

struct ControlBounds
{
    juce::Rectangle<int> languageButton, bypassButton, bandsSlider, carrierBox, outputWidthSlider, flatLevelsButton,
        modeBox, frameBox, fftLowMsSlider, channelViewport, gainSlider;
    std::array<juce::Rectangle<int>, 8> knobs;
};

// Every control of the main view for an editor of the given width.
ControlBounds controlBounds (int width);

// The width of one knob column (the knob row fills the width less 16-pixel margins).
int knobColumnWidth (int width);

// --- Hot spots (left and top edges inside, right and bottom outside) ---

// The product lettering in the header opens the About view.
juce::Rectangle<float> titleHotSpot();
// The About view's close box, where the language button sits in the main view.
juce::Rectangle<float> closeBox (int width);
// The author link of the About view, as wide as its text.
juce::Rectangle<float> authorLink (float linkWidth, float linkHeight);
} // namespace EditorLayout
} // namespace sibilo
