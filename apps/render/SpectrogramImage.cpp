/*
 * Draws spectrogram panels one above another into a single image and saves images as PNG. Each
 * panel gets a title, a plot with one pixel per grid cell, frequency and time axes, and a colour
 * scale. The plot's pixels are written directly and must come before the lines and labels laid
 * over them. The panels share one frequency axis and one duration, so their data must have been
 * built with both for the ticks to be true.
 */
#include "render/SpectrogramImage.h"

#include "render/AudioFiles.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace sibilo::render
{
namespace
{
// The margins must hold what the axis functions place at fixed offsets. Frequency labels take the
// left margin less 8 pixels, the colour scale's labels end 80 pixels right of the plot, and the
// time caption ends 40 below it.
constexpr int leftMargin = 78;
constexpr int rightMargin = 110;
constexpr int titleHeight = 32;
constexpr int bottomMargin = 46;
constexpr int outerMargin = 8;
constexpr int panelHeight = titleHeight + spectrogramPlotHeight + bottomMargin;

constexpr float topDb = 0.0f;
constexpr float bottomDb = -120.0f;

const juce::Colour background (0xff16161c);
const juce::Colour ink (0xffe6e6ea);
const juce::Colour faintInk (0xff8c8c96);

// Dark to bright through purple, red and orange, so that loudness reads at a glance
// and prints legibly in grey.
juce::Colour colourForLevel (float db)
{
    static const std::array<juce::Colour, 6> stops { juce::Colour (0xff000004), juce::Colour (0xff3b0f70),
                                                     juce::Colour (0xff8c2981), juce::Colour (0xffde4968),
                                                     juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    // Maps the decibel range onto positions 0 to 5 along the stops: -60 dB gives 2.5, halfway
    // between the third and fourth colours. Levels outside the range take the end colours.
    const float t = juce::jlimit (0.0f, 1.0f, (db - bottomDb) / (topDb - bottomDb)) * (float) (stops.size() - 1);
    // Capped at the last but one stop so that index + 1 exists at full level, where the fraction
    // becomes 1 and yields the last colour.
    const auto index = juce::jmin ((size_t) t, stops.size() - 2);
    return stops[index].interpolatedWith (stops[index + 1], t - (float) index);
}

juce::String frequencyLabel (double hz)
{
    // Kilohertz are rounded to whole numbers, which suits the tick list; a tick at 1500 would read
    // 2 kHz.
    return hz >= 1000.0 ? juce::String (juce::roundToInt (hz / 1000.0)) + " kHz" : juce::String ((int) hz) + " Hz";
}

// A round tick spacing that gives at most about ten ticks.
double timeStepFor (double durationSeconds)
{
    static constexpr double steps[] = { 0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1,    2,   5,
                                        10,   15,   30,   60,  120, 300,  600, 1800, 3600 };
    // The steps must stay in ascending order, as the first that fits wins. For 42 s, a step of 2
    // would give 21 intervals, so 5 is chosen with 8.4. Durations above ten hours fall through to
    // two-hour steps.
    for (auto step : steps)
        if (durationSeconds / step <= 10.0)
            return step;
    return 7200.0;
}

juce::String timeLabel (double seconds, double step)
{
    // One decimal is enough when the step is a whole number of tenths. A step of 0.25 gives 2.5
    // tenths and so needs two, while 0.2 needs one.
    const int decimals = step >= 1.0 ? 0 : (step >= 0.1 && std::fmod (step * 10.0, 1.0) == 0.0 ? 1 : 2);
    return juce::String (seconds, decimals);
}

// Text is drawn only when a typeface is really there to draw it.
struct Text
{
    // Must be declared before available, whose initialiser uses it. The width is measured as well
    // because a typeface that gives digits no width cannot draw labels.
    juce::Font font { juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain };
    bool available = font.getTypefacePtr() != nullptr && font.getStringWidthFloat ("0123456789 Hz") > 0.0f;

    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, float height = 13.0f, bool bold = false) const
    {
        if (! available)
            return;
        g.setFont (font.withHeight (height).withStyle (bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (text, area, justification, false);
    }
};

void drawPlot (juce::Image& image, const SpectrogramData& data, juce::Rectangle<int> plot)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // Cells beyond the plot are dropped and a smaller grid leaves background showing, since
    // nothing is scaled. Row 0, the lowest frequency, goes on the bottom pixel line.
    for (int column = 0; column < juce::jmin (data.columns, plot.getWidth()); ++column)
        for (int row = 0; row < juce::jmin (data.rows, plot.getHeight()); ++row)
            pixels.setPixelColour (plot.getX() + column, plot.getBottom() - 1 - row,
                                   colourForLevel (data.at (column, row)));
}

void drawFrequencyAxis (juce::Graphics& g, const Text& text, juce::Rectangle<int> plot, const LogFrequencyAxis& axis)
{
    static constexpr double ticks[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000 };
    for (auto hz : ticks)
    {
        // Ticks ascend, so the first one above the axis ends the loop.
        if (hz > axis.highHz)
            break;
        // A tick at lowHz lands on the line just below the plot, where the panel's frame is drawn
        // afterwards.
        const int y = plot.getBottom() - juce::roundToInt (axis.positionOf (hz) * plot.getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawHorizontalLine (y, (float) plot.getX(), (float) plot.getRight());
        g.setColour (ink);
        g.drawHorizontalLine (y, (float) plot.getX() - 5.0f, (float) plot.getX());
        g.setColour (ink);
        text.draw (g, frequencyLabel (hz), { 0, y - 8, plot.getX() - 8, 16 }, juce::Justification::centredRight);
    }
}

void drawTimeAxis (juce::Graphics& g, const Text& text, juce::Rectangle<int> plot, double durationSeconds)
{
    // Without a duration there is no scale, and the tick positions below would divide by zero.
    if (durationSeconds <= 0.0)
        return;
    const double step = timeStepFor (durationSeconds);
    // The small tolerance keeps a tick that falls on the very end. For 0.3 s the step is 0.05, and
    // 6 * 0.05 comes out slightly above 0.3 in floating point.
    for (int i = 0; i * step <= durationSeconds + 1.0e-9; ++i)
    {
        const double t = i * step;
        const int x = plot.getX() + juce::roundToInt (t / durationSeconds * plot.getWidth());
        g.setColour (ink);
        // A tick at the full duration computes to the plot's right edge, one pixel past its last
        // column, so it is pulled back by one.
        g.drawVerticalLine (juce::jmin (x, plot.getRight() - 1), (float) plot.getBottom(),
                            (float) plot.getBottom() + 5.0f);
        text.draw (g, timeLabel (t, step), { x - 30, plot.getBottom() + 6, 60, 16 }, juce::Justification::centred);
    }
    g.setColour (faintInk);
    text.draw (g, "time (s)", { plot.getRight() - 120, plot.getBottom() + 24, 120, 16 },
               juce::Justification::centredRight);
}

void drawColourScale (juce::Graphics& g, const Text& text, juce::Rectangle<int> plot)
{
    const juce::Rectangle<int> bar (plot.getRight() + 18, plot.getY(), 14, plot.getHeight());
    for (int y = 0; y < bar.getHeight(); ++y)
    {
        // Dividing by the height less one puts exactly topDb on the first line and bottomDb on the
        // last. The tick positions below use the same divisor, so labels line up with their
        // colours.
        const float db = topDb + (bottomDb - topDb) * (float) y / (float) (bar.getHeight() - 1);
        g.setColour (colourForLevel (db));
        g.drawHorizontalLine (bar.getY() + y, (float) bar.getX(), (float) bar.getRight());
    }
    g.setColour (faintInk);
    g.drawRect (bar.expanded (1));

    // From 0 down to -120 in steps of 20 gives seven labels. These values are exact in float, so
    // the last one is not lost.
    for (float db = topDb; db >= bottomDb; db -= 20.0f)
    {
        const int y = bar.getY() + juce::roundToInt ((db - topDb) / (bottomDb - topDb) * (float) (bar.getHeight() - 1));
        g.setColour (ink);
        g.drawHorizontalLine (y, (float) bar.getRight() + 1.0f, (float) bar.getRight() + 5.0f);
        text.draw (g, juce::String ((int) db), { bar.getRight() + 8, y - 8, 40, 16 }, juce::Justification::centredLeft);
    }
    text.draw (g, "dBFS", { bar.getX() - 6, bar.getY() - 20, 60, 16 }, juce::Justification::centredLeft);
}
} // namespace

juce::Image drawSpectrograms (const std::vector<SpectrogramPanel>& panels, const LogFrequencyAxis& axis,
                              double durationSeconds)
{
    const int width = leftMargin + spectrogramPlotWidth + rightMargin;
    const int height = 2 * outerMargin + (int) panels.size() * panelHeight;
    // A software image is asked for explicitly, so that the direct pixel writes and the Graphics
    // drawing work on the same memory. With no panels the image is just the two outer margins
    // high.
    juce::Image image (juce::Image::RGB, width, juce::jmax (1, height), true, juce::SoftwareImageType());

    const Text text;
    juce::Graphics g (image);
    g.fillAll (background);

    for (size_t i = 0; i < panels.size(); ++i)
    {
        const int top = outerMargin + (int) i * panelHeight;
        const juce::Rectangle<int> plot (leftMargin, top + titleHeight, spectrogramPlotWidth, spectrogramPlotHeight);

        g.setColour (ink);
        text.draw (g, panels[i].title, { leftMargin, top + 4, spectrogramPlotWidth, titleHeight - 8 },
                   juce::Justification::centredLeft, 15.0f, true);

        drawPlot (image, panels[i].data, plot);
        drawFrequencyAxis (g, text, plot, axis);
        drawTimeAxis (g, text, plot, durationSeconds);
        drawColourScale (g, text, plot);

        g.setColour (faintInk);
        // Drawn last and one pixel outside the plot, so the frame covers no data.
        g.drawRect (plot.expanded (1));
    }
    return image;
}

void writePng (const juce::Image& image, const juce::File& target)
{
    juce::MemoryOutputStream bytes;
    // The image is encoded in memory first, so a failure here throws before the target file is
    // touched.
    if (! juce::PNGImageFormat().writeImageToStream (image, bytes))
        throw std::runtime_error ("cannot encode the spectrogram as PNG");
    replaceFileAtomically (target, bytes.getData(), bytes.getDataSize());
}
} // namespace sibilo::render
