#pragma once

#include "engine/spectral/FrameTransform.h"

#include <cstddef>

#include <cstdint>
#include <vector>

namespace sibilo::render
{
// A logarithmic frequency axis: position 0 at `lowHz`, 1 at `highHz`.
struct LogFrequencyAxis
{
    double lowHz = 20.0;
    double highHz = 24000.0;

    double positionOf (double hz) const;
    double frequencyAt (double position) const;
};

// Levels in dBFS (a full-scale sine reads 0) on a grid of time columns and
// log-frequency rows; row 0 is the lowest frequency.
struct SpectrogramData
{
    int columns = 0;
    int rows = 0;
    std::vector<float> levels; // levels[column * rows + row]

    float at (int column, int row) const { return levels[(size_t) column * (size_t) rows + (size_t) row]; }
};

// Builds a spectrogram while the signal streams through, so that no file has to be
// held in memory. Each column averages the power of one or more Hann-windowed
// frames (about 85 ms long) centred within its stretch of time; each row takes the
// strongest bin in its frequency band, or interpolates where bins are sparser than rows.
class SpectrogramBuilder
{
public:
    static constexpr double floorDb = -240.0;

    // totalSamples is the length the columns span; fewer samples may be pushed (the
    // rest counts as silence).
    SpectrogramBuilder (double sampleRate, int64_t totalSamples, int columns, int rows);

    const LogFrequencyAxis& getAxis() const noexcept { return axis; }

    // Mixes the channels to mono and takes them in.
    void push (const float* const* channels, int numChannels, int numSamples);

    // Completes the remaining columns as if silence followed, and returns the result.
    SpectrogramData finish();

private:
    struct RowBins
    {
        int first = 0; // strongest bin in [first, last] ...
        int last = -1;
        double interpolatedBin = 0.0; // ... or, when the band holds no bin, this position between two
    };

    void addSample (float sample);
    int64_t frameEnd (int64_t frame) const;
    void analyseFrame();

    LogFrequencyAxis axis;
    int64_t totalSamples;
    int columns;
    int rows;
    int framesPerColumn = 1;
    int frameSize;
    FrameTransform fft;
    std::vector<float> window;
    std::vector<float> history; // the last frameSize samples, as a ring
    std::vector<float> fftData;
    std::vector<RowBins> rowBins;
    std::vector<double> columnPower;
    size_t historyIndex = 0;
    int64_t samplesPushed = 0;
    int64_t nextFrame = 0;
    SpectrogramData result;
};
} // namespace sibilo::render
