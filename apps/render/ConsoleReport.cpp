#include "render/ConsoleReport.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <unistd.h>

namespace sibilo::render
{
namespace
{
constexpr auto firstDrawAfter = std::chrono::seconds (1);
constexpr auto redrawInterval = std::chrono::milliseconds (100);
constexpr int barWidth = 40;
} // namespace

ProgressBar::ProgressBar (bool wanted)
    : enabled (wanted && ::isatty (STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (int64_t done, int64_t total)
{
    if (! enabled || total <= 0)
        return;

    const auto now = Clock::now();
    if (now - start < firstDrawAfter || (drawn && now - lastDrawn < redrawInterval))
        return;

    const double fraction = std::clamp ((double) done / (double) total, 0.0, 1.0);
    const int filled = (int) std::round (fraction * barWidth);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.') << "] "
              << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%" << std::flush;
    drawn = true;
    lastDrawn = now;
}

void ProgressBar::finish()
{
    if (drawn)
        std::cerr << "\r" << std::string (barWidth + 8, ' ') << "\r" << std::flush;
    drawn = false;
}

juce::String describe (const RenderSummary& s)
{
    const double seconds = (double) s.samples / s.sampleRate;
    const auto speed =
        s.wallSeconds > 0.0 ? juce::String (seconds / s.wallSeconds, 1) + "x real time" : juce::String ("instant");
    const auto peak =
        s.peak > 0.0f ? juce::String (20.0 * std::log10 (s.peak), 1) + " dBFS" : juce::String ("-inf dBFS (silent)");
    return "rendered " + juce::String (seconds, 2) + " s at " + juce::String (juce::roundToInt (s.sampleRate))
           + " Hz in " + juce::String (s.wallSeconds, 2) + " s (" + speed + "), output peak " + peak + ", latency "
           + juce::String (s.latency) + " samples compensated: " + s.outputName;
}
} // namespace sibilo::render
