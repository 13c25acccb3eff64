#include "engine/core/BandRunner.h"

#include "engine/core/Smoothing.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/spectral/SpectralEngine.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
// --- copies between the per-band state and the lanes ---

void gatherCarriers (const CarrierVoices& voices, int channel, int first, CarrierLanes& c) noexcept
{
    for (int b = first; b < first + laneGroup; ++b)
    {
        const auto& n = voices[(size_t) b].noise[channel];
        const auto& f = voices[(size_t) b].filter[channel];
        const auto& o = voices[(size_t) b].oscillator[channel];
        c.noiseState[b] = n.state;
        const double pink[7] = { n.p0, n.p1, n.p2, n.p3, n.p4, n.p5, n.p6 };
        for (int k = 0; k < 7; ++k)
            c.pink[k][b] = pink[k];
        for (int s = 0; s < 2; ++s)
        {
            c.current[3 * s][b] = f.current.section[s].b0;
            c.current[3 * s + 1][b] = f.current.section[s].a1;
            c.current[3 * s + 2][b] = f.current.section[s].a2;
            c.target[3 * s][b] = f.target.coefficients.section[s].b0;
            c.target[3 * s + 1][b] = f.target.coefficients.section[s].a1;
            c.target[3 * s + 2][b] = f.target.coefficients.section[s].a2;
            c.noisePath[2 * s][b] = f.noisePath.section[s].s1;
            c.noisePath[2 * s + 1][b] = f.noisePath.section[s].s2;
            c.postNow[2 * s][b] = f.postNow.section[s].s1;
            c.postNow[2 * s + 1][b] = f.postNow.section[s].s2;
            c.postPrev[2 * s][b] = f.postPrev.section[s].s1;
            c.postPrev[2 * s + 1][b] = f.postPrev.section[s].s2;
        }
        c.gain[b] = f.gain;
        c.gainTarget[b] = f.gainTarget;
        c.openMix[b] = f.openMix;
        c.openMixTarget[b] = f.openMixTarget;
        c.rampLeft[b] = f.rampLeft;
        c.phase[b] = o.phase;
        c.increment[b] = o.increment;
        c.fade[b] = o.fade;
        c.peak[b] = 0.0f;
    }
}

void scatterCarriers (const CarrierLanes& c, int channel, int first, int last, const GroupCarrierType& types,
                      CarrierVoices& voices) noexcept
{
    for (int b = first; b < last; ++b)
    {
        auto& n = voices[(size_t) b].noise[channel];
        auto& f = voices[(size_t) b].filter[channel];
        auto& o = voices[(size_t) b].oscillator[channel];
        n.state = c.noiseState[b];
        n.p0 = c.pink[0][b];
        n.p1 = c.pink[1][b];
        n.p2 = c.pink[2][b];
        n.p3 = c.pink[3][b];
        n.p4 = c.pink[4][b];
        n.p5 = c.pink[5][b];
        n.p6 = c.pink[6][b];
        for (int s = 0; s < 2; ++s)
        {
            f.current.section[s].b0 = c.current[3 * s][b];
            f.current.section[s].a1 = c.current[3 * s + 1][b];
            f.current.section[s].a2 = c.current[3 * s + 2][b];
            f.noisePath.section[s].s1 = c.noisePath[2 * s][b];
            f.noisePath.section[s].s2 = c.noisePath[2 * s + 1][b];
            f.postNow.section[s].s1 = c.postNow[2 * s][b];
            f.postNow.section[s].s2 = c.postNow[2 * s + 1][b];
            f.postPrev.section[s].s1 = c.postPrev[2 * s][b];
            f.postPrev.section[s].s2 = c.postPrev[2 * s + 1][b];
        }
        f.gain = c.gain[b];
        f.openMix = c.openMix[b];
        f.rampLeft = (int32_t) c.rampLeft[b];
        o.phase = c.phase[b];
        o.fade = c.fade[b];
        o.type = types.type;
        o.previousType = types.previousType;
    }
}

void gatherAnalysis (const FilterBank& bank, int channel, int first, AnalysisLanes& a, DetectorLanes& d) noexcept
{
    for (int b = first; b < first + laneGroup; ++b)
    {
        const auto& v = bank.voices[(size_t) b];
        const auto& pair = v.analysis[channel];
        const auto& det = v.detector[channel];
        for (int s = 0; s < 2; ++s)
        {
            a.coefficients[3 * s][b] = pair.coefficients.section[s].b0;
            a.coefficients[3 * s + 1][b] = pair.coefficients.section[s].a1;
            a.coefficients[3 * s + 2][b] = pair.coefficients.section[s].a2;
            d.analysisState[2 * s][b] = pair.state.section[s].s1;
            d.analysisState[2 * s + 1][b] = pair.state.section[s].s2;
        }
        a.apCoef[b] = det.apCoef;
        a.slowCoef[b] = det.slowCoef;
        a.boost[b] = det.boost;
        d.power[b] = det.power;
        d.level[b] = det.level;
        d.slowPower[b] = det.slowPower;
        d.apIn[b] = det.apIn;
        d.apOut[b] = det.apOut;
    }
}

void scatterAnalysis (const DetectorLanes& d, int channel, int first, int last, FilterBank& bank) noexcept
{
    for (int b = first; b < last; ++b)
    {
        auto& v = bank.voices[(size_t) b];
        auto& pair = v.analysis[channel];
        auto& det = v.detector[channel];
        for (int s = 0; s < 2; ++s)
        {
            pair.state.section[s].s1 = d.analysisState[2 * s][b];
            pair.state.section[s].s2 = d.analysisState[2 * s + 1][b];
        }
        det.power = d.power[b];
        det.level = d.level[b];
        det.slowPower = d.slowPower[b];
        det.apIn = d.apIn[b];
        det.apOut = d.apOut[b];
    }
}

// --- groups ---

// The vector kernels need every band of a group to be at the same point of a type
// crossfade; they are, unless a group mixes bands that ran with bands that waited
// (after a band-count change). Such a group runs band by band instead.
bool carriersInStep (const CarrierVoices& voices, int first, int last) noexcept
{
    const auto& o = voices[(size_t) first].oscillator[0];
    const bool fading = o.fade < 1.0;
    for (int b = first; b < last; ++b)
        for (const auto& other : voices[(size_t) b].oscillator)
            if (other.type != o.type || other.fade != o.fade || (fading && other.previousType != o.previousType))
                return false; // the type faded out matters only while a fade runs
    return true;
}

bool anyRamp (const CarrierVoices& voices, int count) noexcept
{
    for (int b = 0; b < count; ++b)
        for (const auto& f : voices[(size_t) b].filter)
            if (f.rampLeft > 0)
                return true;
    return false;
}

// The band gain of one band for each sample of the chunk, as the engine smooths it.
struct BandGain
{
    double gain;
    double target;
    const GainRamp& ramp;

    BandGain (const GainRamp& r, int band)
        : gain (r.start[band]),
          target (r.target[band]),
          ramp (r)
    {
    }

    double next() noexcept
    {
        if (ramp.settled)
            return target;
        gain = smoothBandGain (gain, target, ramp.coef);
        return gain;
    }
};

void addGroup (const double* contributions, int bandsInGroup, int m, double* sums) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        const double* row = contributions + laneGroup * i;
        double s = sums[i];
        for (int lane = 0; lane < bandsInGroup; ++lane)
            s += row[lane];
        sums[i] = s;
    }
}

int groupsFor (int count) noexcept
{
    return (count + laneGroup - 1) / laneGroup;
}
} // namespace

void runFilterBankBands (const KernelSet& kernels, FilterBank& bank, const FilterBankEngine& engine,
                         const double* const input[2], int m, const GainRamp& gains, BandWorkspace& ws,
                         double* const sums[2]) noexcept
{
    const int count = bank.count;
    const bool ramping = anyRamp (bank.carriers, count);
    alignas (64) double norms[maxBands];
    for (int b = 0; b < maxBands; ++b)
        norms[b] = bank.voices[(size_t) b].pinkNorm * bank.voices[(size_t) b].overlapNorm;

    for (int ch = 0; ch < 2; ++ch)
        std::fill (sums[ch], sums[ch] + m, 0.0);

    for (int group = 0; group < groupsFor (count); ++group)
    {
        const int first = group * laneGroup;
        const int last = std::min (first + laneGroup, count);
        const bool inStep = carriersInStep (bank.carriers, first, last);
        const auto& o = bank.carriers[(size_t) first].oscillator[0];
        GroupCarrierType types[2] = { { o.type, o.previousType }, { o.type, o.previousType } };

        for (int ch = 0; ch < 2; ++ch)
        {
            if (inStep)
            {
                gatherCarriers (bank.carriers, ch, first, ws.carriers);
                gatherAnalysis (bank, ch, first, ws.analysis, ws.detectors);

                BandGroupJob job;
                job.firstBand = first;
                job.samples = m;
                job.input = input[ch];
                job.carriers = &ws.carriers;
                job.norm = norms;
                job.gains = gains;
                job.requestedType = engine.settings.carrier;
                job.groupType = &types[ch];
                job.ramping = ramping;
                job.contributions = ws.contributions;
                job.levelScratch = ws.levelScratch;
                job.analysis = &ws.analysis;
                job.detectors = &ws.detectors;
                job.powerCoef = bank.powerCoef;
                job.attackCoef = engine.attackCoef;
                job.releaseCoef = engine.releaseCoef;
                kernels.filterBankGroup (job);

                scatterCarriers (ws.carriers, ch, first, last, types[ch], bank.carriers);
                scatterAnalysis (ws.detectors, ch, first, last, bank);
                for (int b = first; b < last; ++b)
                    bank.voices[(size_t) b].peak = std::max (bank.voices[(size_t) b].peak, ws.carriers.peak[b]);
            }
            else
            {
                for (int b = first; b < last; ++b)
                {
                    auto& v = bank.voices[(size_t) b];
                    auto& carrier = bank.carriers[(size_t) b];
                    BandGain gain (gains, b);
                    for (int i = 0; i < m; ++i)
                    {
                        const double g = gain.next();
                        const double u = v.analysis[ch].process (input[ch][i]);
                        const double level =
                            runDetector (v.detector[ch], u, bank.powerCoef, engine.attackCoef, engine.releaseCoef);
                        const double e = carrierSample (carrier, ch, engine.settings.carrier, norms[b]);
                        const double value = e * level * g;
                        v.peak = std::max (v.peak, (float) std::abs (value));
                        ws.contributions[laneGroup * i + (b - first)] = value;
                    }
                }
            }
            addGroup (ws.contributions, last - first, m, sums[ch]);
        }
    }
}

void runSpectralBands (const KernelSet& kernels, SpectralEngine& e, int n, const LevelSegments& levels,
                       const GainRamp& gains, BandWorkspace& ws, double* const sums[2]) noexcept
{
    const int count = e.settings.bandCount;
    const bool ramping = anyRamp (e.voices, count);

    const double* targets[2][LevelSegments::maxSegments];
    for (int k = 0; k < levels.count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            targets[ch][k] = levels.targets[k][ch];

    for (int ch = 0; ch < 2; ++ch)
        std::fill (sums[ch], sums[ch] + n, 0.0);

    for (int group = 0; group < groupsFor (count); ++group)
    {
        const int first = group * laneGroup;
        const int last = std::min (first + laneGroup, count);
        const bool inStep = carriersInStep (e.voices, first, last);
        const auto& o = e.voices[(size_t) first].oscillator[0];
        GroupCarrierType types[2] = { { o.type, o.previousType }, { o.type, o.previousType } };

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& level = e.channels[ch].level;
            if (inStep)
            {
                gatherCarriers (e.voices, ch, first, ws.carriers);

                BandGroupJob job;
                job.firstBand = first;
                job.samples = n;
                job.carriers = &ws.carriers;
                job.norm = e.layout.carrierNorm.data();
                job.gains = gains;
                job.requestedType = e.settings.carrier;
                job.groupType = &types[ch];
                job.ramping = ramping;
                job.contributions = ws.contributions;
                job.levelScratch = ws.levelScratch;
                std::copy (level.begin() + first, level.begin() + first + laneGroup, ws.levels + first);
                job.levels = ws.levels;
                job.targets = targets[ch];
                job.segmentEnds = levels.ends;
                job.segments = levels.count;
                job.attackCoef = e.attackCoef;
                job.releaseCoef = e.releaseCoef;
                kernels.spectralGroup (job);

                scatterCarriers (ws.carriers, ch, first, last, types[ch], e.voices);
                for (int b = first; b < last; ++b)
                {
                    level[(size_t) b] = ws.levels[b];
                    e.peak[(size_t) b] = std::max (e.peak[(size_t) b], ws.carriers.peak[b]);
                }
            }
            else
            {
                for (int b = first; b < last; ++b)
                {
                    BandGain gain (gains, b);
                    int i = 0;
                    for (int segment = 0; segment < levels.count; ++segment)
                    {
                        const double target = levels.targets[segment][ch][b];
                        for (; i < levels.ends[segment]; ++i)
                        {
                            const double g = gain.next();
                            auto& l = level[(size_t) b];
                            const double k = target > l ? e.attackCoef : e.releaseCoef;
                            l = target + k * (l - target);
                            if (l < levelFlushThreshold)
                                l = 0.0;
                            const double c = carrierSample (e.voices[(size_t) b], ch, e.settings.carrier,
                                                            e.layout.carrierNorm[(size_t) b]);
                            const double value = c * l * g;
                            e.peak[(size_t) b] = std::max (e.peak[(size_t) b], (float) std::abs (value));
                            ws.contributions[laneGroup * i + (b - first)] = value;
                        }
                    }
                }
            }
            addGroup (ws.contributions, last - first, n, sums[ch]);
        }
    }
}
} // namespace sibilo
