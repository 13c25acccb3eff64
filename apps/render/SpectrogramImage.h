#pragma once

#include "render/Spectrogram.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sibilo::render
{
// The grid size a panel's spectrogram should be built with: one cell per pixel.
inline constexpr int spectrogramPlotWidth = 1100;
inline constexpr int spectrogramPlotHeight = 300;

struct SpectrogramPanel
{
    juce::String title;
    SpectrogramData data;
};

// The panels one above the other on a shared time axis of `durationSeconds`, each
// with its title, labelled log-frequency and time ticks and a dB colour scale. When
// no font can be found the picture is drawn without its text.
juce::Image drawSpectrograms (const std::vector<SpectrogramPanel>& panels, const LogFrequencyAxis& axis,
                              double durationSeconds);

// Writes the image as PNG, replacing the target only once the file is complete.
void writePng (const juce::Image& image, const juce::File& target);
} // namespace sibilo::render
