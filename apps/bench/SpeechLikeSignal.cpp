/*
 * Synthesises the test speech sample by sample. A loop draws one segment after another, voiced,
 * fricative or pause; each is shaped by an envelope and written to the left channel, which is
 * scaled and then copied, delayed, to the right. The formant filters, the current vowel, the
 * glottal phase and the noise filter live outside the loop, so each voiced segment goes on from
 * where the last one stopped. Every random draw comes from one generator, so adding or moving a
 * draw alters the signal after it.
 */
#include "SpeechLikeSignal.h"

#include <array>
#include <cmath>
#include <random>

namespace sibilo::bench
{
namespace
{
constexpr double pi = 3.14159265358979323846;

struct Vowel
{
    double f1, f2, f3;
};

// Formant frequencies of five vowels of an adult voice.
constexpr std::array<Vowel, 5> vowels { {
    { 730.0, 1090.0, 2440.0 }, // a
    { 530.0, 1840.0, 2480.0 }, // e
    { 270.0, 2290.0, 3010.0 }, // i
    { 570.0, 840.0, 2410.0 },  // o
    { 300.0, 870.0, 2240.0 },  // u
} };

// A two-pole resonator at a centre frequency, with roughly unit gain there.
struct Resonator
{
    // The last two outputs, carried from call to call. The coefficients are worked out anew in
    // each call because the centre frequency moves; a positive bandwidth keeps r below 1, so that
    // the ringing dies out: 80 Hz at 48 kHz gives 0.9948.
    double y1 = 0.0, y2 = 0.0;

    double process (double x, double hz, double bandwidthHz, double rate)
    {
        const double r = std::exp (-pi * bandwidthHz / rate);
        const double a1 = 2.0 * r * std::cos (2.0 * pi * hz / rate);
        const double a2 = -r * r;
        const double y = (1.0 - r) * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One segment of the script: voiced with a vowel, a fricative, or silence.
enum class Segment
{
    voiced,
    fricative,
    pause
};
} // namespace

juce::AudioBuffer<float> makeSpeechLikeSignal (double rate, double seconds, uint32_t seed)
{
    const auto length = (int) std::llround (seconds * rate);
    juce::AudioBuffer<float> out (2, std::max (1, length));
    out.clear();

    std::mt19937 random (seed);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    std::normal_distribution<double> gaussian (0.0, 1.0);

    auto* left = out.getWritePointer (0);
    std::array<Resonator, 3> formants {};
    Vowel current = vowels[0];
    Vowel target = vowels[0];
    double glottalPhase = 0.0;
    double previousPulse = 0.0;
    double noiseLow = 0.0;

    int i = 0;
    int syllablesInWord = 0;
    while (i < length)
    {
        // Words of two to five syllables; a fricative starts some syllables.
        Segment segment = Segment::voiced;
        double segmentSeconds = 0.12 + 0.16 * uniform (random);
        // The limit is drawn anew for each segment and lies between 2 and 5, so a pause is
        // possible from two syllables on and certain at five. Fricatives do not add to the count.
        if (syllablesInWord >= 2 + (int) (uniform (random) * 4.0))
        {
            segment = Segment::pause;
            segmentSeconds = 0.06 + 0.2 * uniform (random);
            syllablesInWord = 0;
        }
        else if (uniform (random) < 0.25)
        {
            segment = Segment::fricative;
            segmentSeconds = 0.04 + 0.06 * uniform (random);
        }
        else
        {
            target = vowels[(size_t) (uniform (random) * vowels.size()) % vowels.size()];
            ++syllablesInWord;
        }

        const double basePitch = 105.0 + 40.0 * uniform (random);
        const int segmentLength = std::min (length - i, (int) (segmentSeconds * rate));
        for (int n = 0; n < segmentLength; ++n, ++i)
        {
            // Raised-cosine edges, 15 ms in and 30 ms out.
            const double t = n / rate;
            const double remaining = (segmentLength - n) / rate;
            const double envelope = std::min ({ 1.0, 0.5 - 0.5 * std::cos (pi * std::min (1.0, t / 0.015)),
                                                0.5 - 0.5 * std::cos (pi * std::min (1.0, remaining / 0.03)) });

            double sample = 0.0;
            if (segment == Segment::voiced)
            {
                // Each sample covers 0.4% of the way left, so after 250 samples, about 5 ms at 48
                // kHz, some 63% is done.
                const double glide = 0.004;
                current.f1 += (target.f1 - current.f1) * glide;
                current.f2 += (target.f2 - current.f2) * glide;
                current.f3 += (target.f3 - current.f3) * glide;

                const double vibrato = 1.0 + 0.01 * std::sin (2.0 * pi * 5.5 * t);
                // A base pitch of 120 Hz falls to 102 Hz by the end of the segment, before
                // vibrato. The phase counts cycles and keeps its fraction on wrapping.
                const double pitch = basePitch * (1.0 - 0.15 * t / segmentSeconds) * vibrato;
                glottalPhase += pitch / rate;
                glottalPhase -= std::floor (glottalPhase);
                // The opening rises to 1 at phase 0.3, closes at 0.6 and stays shut for the rest
                // of the cycle.
                const double open = glottalPhase < 0.6 ? 0.5 - 0.5 * std::cos (2.0 * pi * glottalPhase / 0.6) : 0.0;
                const double pulse = open - previousPulse; // radiation at the lips: a first difference
                // Keeps the opening itself, not the difference, for the next sample.
                previousPulse = open;

                const double excitation = pulse * 8.0 + 0.02 * gaussian (random);
                sample = formants[0].process (excitation, current.f1, 80.0, rate)
                         + 0.6 * formants[1].process (excitation, current.f2, 100.0, rate)
                         + 0.3 * formants[2].process (excitation, current.f3, 140.0, rate);
            }
            else if (segment == Segment::fricative)
            {
                const double noise = gaussian (random);
                noiseLow += (noise - noiseLow) * 0.35; // what the difference below removes
                sample = 0.25 * (noise - noiseLow);
            }
            left[i] = (float) (sample * envelope);
        }
    }

    // Peak at -6 dBFS, then the right channel: later and quieter.
    const float peak = out.getMagnitude (0, 0, length);
    // Skipped for an empty signal, whose peak is 0.
    if (peak > 0.0f)
        out.applyGain (0, 0, length, 0.5f / peak);

    // Counted in samples, so 0.25 ms at 48 kHz and another time at other rates. The copy has to
    // follow the gain above, or the right channel would miss it.
    constexpr int delay = 12;
    auto* right = out.getWritePointer (1);
    for (int n = 0; n < length; ++n)
        right[n] = n >= delay ? 0.8f * left[n - delay] : 0.0f;
    return out;
}
} // namespace sibilo::bench
