/*
 * Turns a stream of samples into a grid of levels over time and log frequency. Samples are mixed
 * to mono and enter a ring of one frame's length; once enough have arrived for the next frame, the
 * ring is windowed and transformed, and its power is added to the current column. When a column
 * has all its frames, their mean is stored in decibels. Finishing feeds silence until the last
 * column is done.
 */
#include "render/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo::render
{
namespace
{
// About 85 ms at 48 kHz: fine enough in frequency for the low end of a log axis.
int fftOrderFor (double sampleRate)
{
    // Picks the first power of two that covers 80 ms, between 256 and 32768 samples. At 48 kHz the
    // target is 3840, which gives order 12, or 4096 samples.
    int order = 8;
    while (order < 15 && (double) (1 << order) < sampleRate * 0.08)
        ++order;
    return order;
}
} // namespace

double LogFrequencyAxis::positionOf (double hz) const
{
    // Needs a positive hz and a highHz different from lowHz. From 20 to 20000 Hz, 200 Hz lies at
    // 1/3.
    return std::log (hz / lowHz) / std::log (highHz / lowHz);
}

double LogFrequencyAxis::frequencyAt (double position) const
{
    return lowHz * std::pow (highHz / lowHz, position);
}

SpectrogramBuilder::SpectrogramBuilder (double sampleRate, int64_t total, int numColumns, int numRows)
    : axis { 20.0, sampleRate / 2.0 },
      totalSamples (std::max<int64_t> (0, total)),
      columns (std::max (1, numColumns)),
      rows (std::max (1, numRows)),
      frameSize (1 << fftOrderFor (sampleRate))
{
    fft.prepare (fftOrderFor (sampleRate));
    // Long signals get several frames per column, a quarter frame apart at most,
    // so that every part of the signal is seen.
    const double span = (double) totalSamples / columns;
    // With 2880 samples per column and a frame of 4096, 2880 / 1024 = 2.8 rounds up to 3 frames.
    framesPerColumn = std::max (1, (int) std::ceil (span / (frameSize / 4.0)));

    window.resize ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / frameSize));

    history.assign ((size_t) frameSize, 0.0f);
    fftData.assign (2 * (size_t) frameSize, 0.0f);

    const double binHz = sampleRate / frameSize;
    const int lastBin = frameSize / 2;
    rowBins.resize ((size_t) rows);
    for (int r = 0; r < rows; ++r)
    {
        auto& bins = rowBins[(size_t) r];
        // Rounding the lower edge up and the upper edge down can leave first above last, which
        // marks a band without a bin. At 48 kHz bins are 11.7 Hz apart, so a row from 20 to 20.2
        // Hz gets first 2 and last 1 and is interpolated near bin 1.7.
        bins.first = std::clamp ((int) std::ceil (axis.frequencyAt ((double) r / rows) / binHz), 0, lastBin);
        bins.last = std::clamp ((int) std::floor (axis.frequencyAt ((double) (r + 1) / rows) / binHz), 0, lastBin);
        bins.interpolatedBin = std::min ((double) lastBin, axis.frequencyAt ((r + 0.5) / rows) / binHz);
    }

    columnPower.assign ((size_t) rows, 0.0);
    result.columns = columns;
    result.rows = rows;
    result.levels.reserve ((size_t) columns * (size_t) rows);
}

int64_t SpectrogramBuilder::frameEnd (int64_t frame) const
{
    // Frames are centred in equal slices of the total length. Each can be analysed only half a
    // frame after its centre, when the ring holds exactly the samples around it.
    const double centre = (frame + 0.5) * (double) totalSamples / ((double) columns * framesPerColumn);
    return (int64_t) centre + frameSize / 2;
}

void SpectrogramBuilder::push (const float* const* channels, int numChannels, int numSamples)
{
    const float scale = 1.0f / (float) std::max (1, numChannels);
    for (int i = 0; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += channels[ch][i];
        addSample (sum * scale);
    }
}

void SpectrogramBuilder::addSample (float sample)
{
    history[historyIndex] = sample;
    historyIndex = (historyIndex + 1) % history.size();
    ++samplesPushed;

    const int64_t frameCount = (int64_t) columns * framesPerColumn;
    // A loop, since in a very short signal several frames can fall due at the same sample.
    while (nextFrame < frameCount && samplesPushed >= frameEnd (nextFrame))
        analyseFrame();
}

void SpectrogramBuilder::analyseFrame()
{
    // The ring, oldest sample first, windowed.
    for (int i = 0; i < frameSize; ++i)
        fftData[(size_t) i] = history[(historyIndex + (size_t) i) % history.size()] * window[(size_t) i];
    std::fill (fftData.begin() + frameSize, fftData.end(), 0.0f);
    fft.forward (fftData.data());
    // Magnitudes overwrite the interleaved complex values in place. This works because entry k is
    // written after 2k and 2k + 1 are read, and later steps read only further ahead.
    for (int k = 0; k <= frameSize / 2; ++k)
        fftData[(size_t) k] = std::hypot (fftData[2 * (size_t) k], fftData[2 * (size_t) k + 1]);

    for (int r = 0; r < rows; ++r)
    {
        const auto& bins = rowBins[(size_t) r];
        double magnitude = 0.0;
        if (bins.first <= bins.last)
        {
            for (int k = bins.first; k <= bins.last; ++k)
                magnitude = std::max (magnitude, (double) fftData[(size_t) k]);
        }
        else
        {
            const auto k = (int) bins.interpolatedBin;
            const double t = bins.interpolatedBin - k;
            const auto next = (size_t) std::min (k + 1, frameSize / 2);
            magnitude = fftData[(size_t) k] * (1.0 - t) + fftData[next] * t;
        }
        columnPower[(size_t) r] += magnitude * magnitude;
    }

    ++nextFrame;
    if (nextFrame % framesPerColumn == 0)
    {
        // A full-scale sine peaks at frameSize / 4 through a Hann window.
        const double reference = frameSize / 4.0;
        for (auto& power : columnPower)
        {
            // Power is averaged before the logarithm. For 4096 samples the reference is 1024, so a
            // half-scale sine peaking at 512 reads about -6 dB. A silent row takes the floor, as
            // log10 of 0 is not finite.
            const double mean = power / framesPerColumn;
            const double db = mean > 0.0 ? 10.0 * std::log10 (mean / (reference * reference)) : floorDb;
            result.levels.push_back ((float) std::max (floorDb, db));
            power = 0.0;
        }
    }
}

SpectrogramData SpectrogramBuilder::finish()
{
    const int64_t frameCount = (int64_t) columns * framesPerColumn;
    // Ends because each zero brings the next frame closer. A second call finds no frames left and
    // returns the same data.
    while (nextFrame < frameCount)
        addSample (0.0f);
    return result;
}
} // namespace sibilo::render
