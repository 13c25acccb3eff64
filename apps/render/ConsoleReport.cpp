/*
 * Draws progress on stderr and words the lines that sum up a finished render. In both progress
 * classes the drawn flag records that a bar stands on the current terminal line, so it has to be
 * blanked before other text goes there. ProgressBar has no lock and suits one calling thread.
 * BatchProgress takes its lock in update, finished, note and finish, while the private print and
 * draw rely on the caller already holding it.
 */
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
// Also the age a batch must reach before its time left is shown.
constexpr auto firstDrawAfter = std::chrono::seconds (1);
constexpr auto redrawInterval = std::chrono::milliseconds (100);
constexpr int barWidth = 40;
// The number of spaces written to blank the batch line. The bar with its brackets takes 43
// columns, which leaves 57 for the text; a longer line would leave remains on screen.
constexpr size_t batchLineWidth = barWidth + 60; // the bar with its counts and time left
} // namespace

ProgressBar::ProgressBar (bool wanted)
    : enabled (wanted && ::isatty (STDERR_FILENO) == 1)
{
}

ProgressBar::~ProgressBar()
{
    // Clears the bar even when an exception ends the render, so the error text starts on an empty
    // line.
    finish();
}

void ProgressBar::update (int64_t done, int64_t total)
{
    if (! enabled || total <= 0)
        return;

    const auto now = Clock::now();
    // The redraw interval counts only while a bar is drawn, so the first draw waits for
    // firstDrawAfter alone. The last update may fall inside the interval, so the bar need not
    // reach 100%.
    if (now - start < firstDrawAfter || (drawn && now - lastDrawn < redrawInterval))
        return;

    const double fraction = std::clamp ((double) done / (double) total, 0.0, 1.0);
    // 1200 of 4800 gives 0.25: 10 of the 40 places are filled and the text reads " 25%".
    const int filled = (int) std::round (fraction * barWidth);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.') << "] "
              << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%" << std::flush;
    drawn = true;
    lastDrawn = now;
}

void ProgressBar::finish()
{
    // The drawn line is 47 columns wide (brackets and space 3, bar 40, percentage 4), so 48 spaces
    // cover it.
    if (drawn)
        std::cerr << "\r" << std::string (barWidth + 8, ' ') << "\r" << std::flush;
    drawn = false;
}

// There is one slot per worker, indexed from 0, and at least one slot, so worker 0 is valid even
// for a count of 0.
BatchProgress::BatchProgress (int totalFiles, int workers, bool beQuiet)
    : terminal (::isatty (STDERR_FILENO) == 1),
      quiet (beQuiet),
      total (totalFiles),
      partial ((size_t) std::max (1, workers), 0.0)
{
}

void BatchProgress::update (int worker, double fraction)
{
    const std::lock_guard<std::mutex> guard (lock);
    partial[(size_t) worker] = std::clamp (fraction, 0.0, 1.0);
    draw (false);
}

void BatchProgress::finished (int worker, const juce::String& line, bool problem)
{
    const std::lock_guard<std::mutex> guard (lock);
    // The slot is emptied and the file counted under one lock; otherwise a draw in between could
    // count the file twice or not at all.
    partial[(size_t) worker] = 0.0;
    ++done;
    // A terminal gets a line only for a problem, as the bar already counts the files. A log gets
    // each line with its own "[3/10]" count, unless quiet leaves just the problems.
    if (problem || (! terminal && ! quiet))
        print ((terminal ? juce::String() : "[" + juce::String (done) + "/" + juce::String (total) + "] ") + line);
    // Forced, because print may just have erased the bar.
    draw (true);
}

void BatchProgress::note (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    print ("note: " + line);
    draw (true);
}

void BatchProgress::finish()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (drawn)
        std::cerr << "\r" << std::string (batchLineWidth, ' ') << "\r" << std::flush;
    drawn = false;
}

// Call with the lock held; std::mutex is not recursive, so locking here again would be an error.
// The bar is blanked first, or a shorter line would keep the bar's end behind it.
void BatchProgress::print (const juce::String& line)
{
    if (drawn)
        std::cerr << "\r" << std::string (batchLineWidth, ' ') << "\r";
    drawn = false;
    std::cerr << line << "\n" << std::flush;
}

// force skips the redraw interval only; a log or a quiet batch still gets no bar.
void BatchProgress::draw (bool force)
{
    if (! terminal || quiet)
        return;
    const auto now = Clock::now();
    if (! force && drawn && now - lastDrawn < redrawInterval)
        return;

    double inProgress = 0.0;
    for (auto p : partial)
        inProgress += p;
    // Files in progress count by their share: 3 done plus 0.5 and 0.25 of 10 files is 0.375, or 15
    // places of the bar. An empty batch shows a full bar instead of dividing by zero.
    const double fraction = total > 0 ? std::clamp ((done + inProgress) / total, 0.0, 1.0) : 1.0;
    const double elapsed = std::chrono::duration<double> (now - start).count();

    // The first moments say little about the rest (processors are being made).
    juce::String left = "estimating the time left";
    if (fraction > 0.01 && now - start > firstDrawAfter)
    {
        // Assumes the rest goes at the average speed so far: 30 s for 0.375 leaves 30 * 0.625 /
        // 0.375 = 50 s, shown as "0:50 left". Minutes are not carried into hours.
        const auto seconds = juce::roundToInt (elapsed * (1.0 - fraction) / fraction);
        left = juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2) + " left";
    }
    const int filled = (int) std::round (fraction * barWidth);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.') << "] "
              << done << "/" << total << " files, " << left << "   " << std::flush;
    drawn = true;
    lastDrawn = now;
}

namespace
{
juce::String peakText (float peak)
{
    // The logarithm of 0 is minus infinity, so silence gets its own text. A peak of 0.5 gives
    // "-6.0 dBFS".
    return peak > 0.0f ? juce::String (20.0 * std::log10 (peak), 1) + " dBFS" : juce::String ("-inf dBFS (silent)");
}
} // namespace

juce::String describeBriefly (const RenderSummary& s)
{
    return juce::String ((double) s.samples / s.sampleRate, 2) + " s at "
           + juce::String (juce::roundToInt (s.sampleRate)) + " Hz, output peak " + peakText (s.peak) + ", latency "
           + juce::String (s.latency) + " samples compensated";
}

juce::String describe (const RenderSummary& s)
{
    const double seconds = (double) s.samples / s.sampleRate;
    // A wall time of 0 has no speed to divide out.
    const auto speed =
        s.wallSeconds > 0.0 ? juce::String (seconds / s.wallSeconds, 1) + "x real time" : juce::String ("instant");
    const auto peak = peakText (s.peak);
    return "rendered " + juce::String (seconds, 2) + " s at " + juce::String (juce::roundToInt (s.sampleRate))
           + " Hz in " + juce::String (s.wallSeconds, 2) + " s (" + speed + "), output peak " + peak + ", latency "
           + juce::String (s.latency) + " samples compensated: " + s.outputName;
}
} // namespace sibilo::render
