/*
 * Runs an engine's bands over a whole chunk, one group of laneGroup bands at a time. A group whose
 * bands share one crossfade point goes to a vector kernel, any other to the per-sample band
 * functions; both leave their results in the same contributions layout. Each group is added into
 * the sums before the next overwrites the workspace, and groups go in rising band order because
 * the rounding of the sums depends on it. The gains are only read here, so the caller has to
 * advance its own copy afterwards.
 */
#include "engine/core/BandRunner.h"

#include "engine/core/Smoothing.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/spectral/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sibilo
{
namespace
{
// The vector kernels need every band of a group to be at the same point of a type
// crossfade; they are, unless a group mixes bands that ran with bands that waited
// (after a band-count change). Such a group runs band by band instead.
bool carriersInStep (const CarrierBank& carriers, int first, int last) noexcept
{
    // The left channel's first band stands for the group, and both channels are held against it.
    // Fades must match exactly, since one set of crossfade weights serves the whole group.
    const auto& reference = carriers.channel[0];
    const auto type = reference.type[first];
    const auto previousType = reference.previousType[first];
    const double fade = reference.fade[first];
    const bool fading = fade < 1.0;
    for (const auto& c : carriers.channel)
        for (int b = first; b < last; ++b)
            if (c.type[b] != type || c.fade[b] != fade || (fading && c.previousType[b] != previousType))
                return false; // the type faded out matters only while a fade runs
    return true;
}

// Whether both channels of bands [first, last) have the same oscillator, post band-pass
// state and coefficients, bit for bit: then a periodic carrier comes out the same in
// both, and the kernels make it once (only a periodic carrier asks).
bool channelsAlike (const CarrierBank& carriers, int first, int last) noexcept
{
    const auto& l = carriers.channel[0];
    const auto& r = carriers.channel[1];
    const auto n = sizeof (double) * (size_t) (last - first);
    const auto same = [first, n] (const double* a, const double* b) {
        // The offset counts doubles but n counts bytes. Comparing bits treats 0.0 and -0.0 as
        // different, which merely costs a second computation of the wave.
        return std::memcmp (a + first, b + first, n) == 0;
    };
    for (int k = 0; k < 6; ++k)
        if (! same (l.current[k], r.current[k]) || ! same (l.target[k], r.target[k]))
            return false;
    for (int k = 0; k < 4; ++k)
        if (! same (l.postNow[k], r.postNow[k]))
            return false;
    return same (l.phase, r.phase) && same (l.increment, r.increment) && same (l.openMix, r.openMix)
           && same (l.openMixTarget, r.openMixTarget) && same (l.rampLeft, r.rampLeft);
}

bool anyRamp (const CarrierBank& carriers, int count) noexcept
{
    // One ramping band in either channel sets the flag for every group of the chunk. It is taken
    // before any group runs, so it stays set even if the ramp ends midway.
    for (const auto& c : carriers.channel)
        for (int b = 0; b < count; ++b)
            if (c.rampLeft[b] > 0.0)
                return true;
    return false;
}

// The band gain of one band for each sample of the chunk, as the engine smooths it.
struct BandGain
{
    double gain;
    double target;
    // Held by reference: the GainRamp must outlive this object.
    const GainRamp& ramp;

    BandGain (const GainRamp& r, int band)
        : gain (r.start[band]),
          target (r.target[band]),
          ramp (r)
    {
    }

    // Call once per sample, from the chunk's first sample on. The gain moves before it is
    // returned, as in the per-sample form, where smoothing comes before the bands use it.
    double next() noexcept
    {
        if (ramp.settled)
            return target;
        gain = smoothBandGain (gain, target, ramp.coef);
        return gain;
    }
};

int groupsFor (int count) noexcept
{
    // Rounds up so that a partly filled last group still runs: with groups of 8, 20 bands give 27
    // / 8 = 3 groups, the last holding 4 bands.
    return (count + laneGroup - 1) / laneGroup;
}

// What every group's job shares.
BandGroupJob jobFor (CarrierBank& carriers, float* peaks, const double* norm, const GainRamp& gains,
                     CarrierType carrier, bool ramping, int samples, BandWorkspace& ws) noexcept
{
    // The job only points at the carriers and scratch buffers. All groups reuse the same scratch,
    // so they must run one after another; the caller adds the fields of its own engine.
    BandGroupJob job;
    job.samples = samples;
    job.carriers[0] = &carriers.channel[0];
    job.carriers[1] = &carriers.channel[1];
    job.norm = norm;
    job.peaks = peaks;
    job.gains = gains;
    job.requestedType = carrier;
    job.ramping = ramping;
    for (int ch = 0; ch < 2; ++ch)
    {
        job.contributions[ch] = ws.contributions[ch];
        job.levelScratch[ch] = ws.levelScratch[ch];
        job.waveScratch[ch] = ws.waveScratch[ch];
    }
    return job;
}
} // namespace

void runFilterBankBands (const KernelSet& kernels, FilterBank& bank, const FilterBankEngine& engine,
                         const double* const input[2], int m, const GainRamp& gains, BandWorkspace& ws,
                         double* const sums[2]) noexcept
{
    const int count = bank.count;
    // addBandSums adds to what is there, so the sums have to start at zero.
    for (int ch = 0; ch < 2; ++ch)
        std::fill (sums[ch], sums[ch] + m, 0.0);

    auto job = jobFor (bank.carriers, bank.peak.data(), bank.noiseNorm.data(), gains, engine.settings.carrier,
                       anyRamp (bank.carriers, count), m, ws);
    job.input[0] = input[0];
    job.input[1] = input[1];
    job.analysis = &bank.analysis;
    job.detectors[0] = &bank.detectors[0];
    job.detectors[1] = &bank.detectors[1];
    job.powerCoef = bank.powerCoef;
    job.attackCoef = engine.output.attackCoef;
    job.releaseCoef = engine.output.releaseCoef;

    for (int group = 0; group < groupsFor (count); ++group)
    {
        const int first = group * laneGroup;
        const int last = std::min (first + laneGroup, count);
        if (carriersInStep (bank.carriers, first, last))
        {
            job.firstBand = first;
            job.bands = last - first;
            // The carrier type is tested first, so the state comparison is skipped for noise. It
            // is redone for each group because the answer can differ between them.
            job.channelsAlike = isPeriodic (job.requestedType) && channelsAlike (bank.carriers, first, last);
            kernels.filterBankGroup (job);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int b = first; b < last; ++b)
                {
                    // Each channel starts a fresh ramp, so left and right see the same gain at the
                    // same sample; a shared one would advance twice as fast.
                    BandGain gain (gains, b);
                    for (int i = 0; i < m; ++i)
                        ws.contributions[ch][laneGroup * i + (b - first)] =
                            filterBankBandSample (bank, engine, ch, b, input[ch][i], gain.next());
                }
        }
        for (int ch = 0; ch < 2; ++ch)
            kernels.addBandSums (ws.contributions[ch], last - first, m, sums[ch]);
    }
}

void runSpectralBands (const KernelSet& kernels, SpectralEngine& e, int n, const LevelSegments& levels,
                       const GainRamp& gains, BandWorkspace& ws, double* const sums[2]) noexcept
{
    const int count = e.settings.bandCount;
    for (int ch = 0; ch < 2; ++ch)
        std::fill (sums[ch], sums[ch] + n, 0.0);

    // The segments are stored by segment, then channel, while the kernels want one list per
    // channel. The job points into this array, so it has to live until the last group is done.
    const double* targets[2][LevelSegments::maxSegments];
    for (int k = 0; k < levels.count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            targets[ch][k] = levels.targets[k][ch];

    auto job = jobFor (e.carriers, e.peak.data(), e.layout.carrierNorm.data(), gains, e.settings.carrier,
                       anyRamp (e.carriers, count), n, ws);
    for (int ch = 0; ch < 2; ++ch)
    {
        job.levels[ch] = e.channels[ch].level.data();
        job.targets[ch] = targets[ch];
    }
    // Ends are exclusive and the last one must equal n, or the tail of the chunk would have no
    // targets.
    job.segmentEnds = levels.ends;
    job.segments = levels.count;
    job.attackCoef = e.output.attackCoef;
    job.releaseCoef = e.output.releaseCoef;

    for (int group = 0; group < groupsFor (count); ++group)
    {
        const int first = group * laneGroup;
        const int last = std::min (first + laneGroup, count);
        if (carriersInStep (e.carriers, first, last))
        {
            job.firstBand = first;
            job.bands = last - first;
            job.channelsAlike = isPeriodic (job.requestedType) && channelsAlike (e.carriers, first, last);
            kernels.spectralGroup (job);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int b = first; b < last; ++b)
                {
                    BandGain gain (gains, b);
                    // The index and the gain both carry on across segments. With ends 100 and 258,
                    // samples 0 to 99 use the first targets and 100 to 257 the second; a segment
                    // with no samples is simply passed over.
                    int i = 0;
                    for (int segment = 0; segment < levels.count; ++segment)
                        for (; i < levels.ends[segment]; ++i)
                            ws.contributions[ch][laneGroup * i + (b - first)] =
                                spectralBandSample (e, ch, b, levels.targets[segment][ch][b], gain.next());
                }
        }
        for (int ch = 0; ch < 2; ++ch)
            kernels.addBandSums (ws.contributions[ch], last - first, n, sums[ch]);
    }
}
} // namespace sibilo
