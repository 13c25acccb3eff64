/*
 * Builds repeatable test signals and measures level, overall or in one band. The generators return
 * float vectors that depend on their arguments alone, so a test sees the same samples on each run.
 * Band measurement runs a signal through the same filter design that shapes the speech-like one.
 */
#pragma once

#include "engine/design/BandPass.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sibilo::testing
{
inline std::vector<float> sineWave (double hz, double rate, int samples, double amplitude = 0.5)
{
    std::vector<float> out ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * hz * i / rate));
    return out;
}

// Deterministic white noise in [-amplitude, amplitude).
inline std::vector<float> whiteNoise (int samples, double amplitude = 0.5, uint32_t seed = 1234567u)
{
    std::vector<float> out ((size_t) samples);
    for (auto& x : out)
    {
        // Unsigned wraparound is the modulus here. Dropping the low 8 bits, the less random ones
        // in such a generator, leaves 0 to 2^24 - 1; dividing by 2^23 and subtracting 1 maps that
        // to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        x = (float) (amplitude * ((seed >> 8) * (1.0 / 8388608.0) - 1.0));
    }
    return out;
}

// A speech-like test signal: a voiced vowel (120 Hz harmonics shaped by two formants)
// alternating with a hissy fricative band, with pauses between syllables.
inline std::vector<float> speechLike (double rate, int samples)
{
    std::vector<float> out ((size_t) samples, 0.0f);
    BandPassPair formant1, formant2, hiss;
    designBandPass (formant1, 600.0, 900.0, rate, 1.0, 0.0);
    designBandPass (formant2, 1800.0, 2400.0, rate, 1.0, 0.0);
    designBandPass (hiss, 4000.0, 7000.0, rate, 1.0, 0.0);
    uint32_t seed = 42u;

    // At 48000 Hz this is 12000 samples, so the four phases repeat every second.
    const int syllable = (int) (0.25 * rate);
    for (int i = 0; i < samples; ++i)
    {
        const int phase = (i / syllable) % 4; // vowel, pause, fricative, pause
        const double t = (double) (i % syllable) / syllable;
        // Zero at the start of a syllable and near zero at its end, so phases join without clicks.
        const double envelope = std::sin (std::numbers::pi * t);
        double x = 0.0;
        if (phase == 0)
        {
            double pulse = 0.0;
            // Stops short of half the sample rate so that no harmonic aliases: at 6000 Hz the
            // limit is 2700, which ends the sum at h = 22.
            for (int h = 1; h <= 30 && 120.0 * h < 0.45 * rate; ++h)
                pulse += std::sin (2.0 * std::numbers::pi * 120.0 * h * i / rate) / h;
            x = 0.6 * envelope * (formant1.process (pulse) + 0.5 * formant2.process (pulse));
        }
        else if (phase == 2)
        {
            seed = seed * 1664525u + 1013904223u;
            const double w = (seed >> 8) * (1.0 / 8388608.0) - 1.0;
            x = 0.5 * envelope * hiss.process (w);
        }
        out[(size_t) i] = (float) x;
    }
    return out;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

// Mean power of a signal in one band, measured with the engine's own band-pass design.
inline double bandPower (const std::vector<float>& x, double loHz, double hiHz, double rate, int skip = 0)
{
    BandPassPair pair;
    designBandPass (pair, loHz, hiHz, rate, 1.0, 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double y = pair.process (x[i]);
        // Skipped samples still pass through the filter, which keeps its start-up transient out of
        // the mean.
        if ((int) i >= skip)
            sum += y * y;
    }
    return sum / std::max<size_t> (1, x.size() - (size_t) skip);
}
} // namespace sibilo::testing
