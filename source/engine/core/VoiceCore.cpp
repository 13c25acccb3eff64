/*
 * Carries a stereo chunk in place from raw input to finished output: samples are bounded, split
 * into band contributions, summed, then put through width, gain, limiter and bit depth.
 * runVoiceCore picks one of four loops, by engine and by whether kernels and a workspace are
 * there; the fast loops reorder the band work but take the same smoothing and fade steps as the
 * reference loops. Lasting state lives in the engine behind the context, so a chunk resumes where
 * the previous one stopped. Band peaks start at zero in each call and are merged into
 * context.bandPeaks by maximum.
 */
#include "engine/core/VoiceCore.h"

#include "engine/core/BandRunner.h"
#include "engine/core/OutputStage.h"
#include "engine/core/Smoothing.h"
#include "engine/filterbank/FilterBankEngine.h"
#include "engine/spectral/SpectralEngine.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
namespace
{
// The active or standby bank's contribution for one input frame.
StereoPair bankSum (FilterBank& bank, const FilterBankEngine& engine, double xL, double xR) noexcept
{
    StereoPair sum;
    // Each call also advances the band's own state, so a running bank must come through here
    // exactly once per input frame.
    for (int b = 0; b < bank.count; ++b)
    {
        const double gain = engine.output.bandGainCurrent[(size_t) b];
        sum.left += filterBankBandSample (bank, engine, 0, b, xL, gain);
        sum.right += filterBankBandSample (bank, engine, 1, b, xR, gain);
    }
    return sum;
}

// The straightforward form: per sample, per band, per channel.
void runFilterBankReference (const VoiceCoreContext& context, float* left, float* right, int n) noexcept
{
    auto& engine = *context.filterBank;

    for (auto& bank : engine.banks)
        bank.peak.fill (0.0f);

    const double gainTarget = decibelsToGain (engine.settings.outputGainDb);
    const double widthTarget = engine.settings.outputWidth;
    const double s = engine.output.smoothingCoef;
    // Two banks can differ in band count during a crossfade and share one gain array, so the
    // larger count has to glide.
    const int smoothedBands = std::max (engine.banks[0].count, engine.banks[1].count);

    for (int i = 0; i < n; ++i)
    {
        // Done once per frame, before either bank reads the gains; smoothing inside bankSum would
        // move them twice during a crossfade.
        for (int k = 0; k < smoothedBands; ++k)
            engine.output.bandGainCurrent[(size_t) k] =
                smoothBandGain (engine.output.bandGainCurrent[(size_t) k], engine.output.bandGainTarget[(size_t) k], s);
        // Both inputs are taken before the outputs overwrite the same buffers.
        const double xL = sanitiseInput (left[i]);
        const double xR = sanitiseInput (right[i]);
        engine.output.outputWidth = smoothTowards (engine.output.outputWidth, widthTarget, s);
        engine.output.outputGain = smoothTowards (engine.output.outputGain, gainTarget, s);

        auto sum = bankSum (engine.banks[engine.activeBank], engine, xL, xR);

        if (engine.crossfadeActive)
        {
            // Equal-power crossfade into the re-designed bank.
            const auto incoming = bankSum (engine.banks[1 - engine.activeBank], engine, xL, xR);
            // The position is read before it is advanced: a length of 4 gives t = 0, 0.25, 0.5 and
            // 0.75. The fade thus starts fully on the outgoing bank, and t = 1 is never needed
            // because the banks have swapped by then. The squared weights add up to 1.
            const double t = (double) engine.crossfadePosition / engine.crossfadeLength;
            const double outgoingWeight = std::sqrt (1.0 - t);
            const double incomingWeight = std::sqrt (t);
            sum.left = sum.left * outgoingWeight + incoming.left * incomingWeight;
            sum.right = sum.right * outgoingWeight + incoming.right * incomingWeight;

            if (++engine.crossfadePosition >= engine.crossfadeLength)
            {
                // Only the index changes; the incoming bank keeps its state and carries on as the
                // active one from the next frame.
                engine.activeBank = 1 - engine.activeBank;
                engine.crossfadeActive = false;
            }
        }

        const auto out = applyOutputStage (sum.left, sum.right, engine.output.outputWidth, engine.output.outputGain);
        left[i] = (float) out.left;
        right[i] = (float) out.right;
    }

    // Kept outside the sample loop, where band counts and bank roles are relied on.
    updateBankLayout (engine);

    // The active index is read afresh, since a fade may have ended in this chunk. Only this bank's
    // peaks are reported, even while a fade is still running.
    const auto& active = engine.banks[engine.activeBank];
    for (int b = 0; b < active.count; ++b)
        context.bandPeaks[b] = std::max (context.bandPeaks[b], active.peak[(size_t) b]);
}

void runSpectralReference (const VoiceCoreContext& context, float* left, float* right, int n) noexcept
{
    auto& engine = *context.spectral;
    engine.peak.fill (0.0f);

    const double gainTarget = decibelsToGain (engine.settings.outputGainDb);
    const double widthTarget = engine.settings.outputWidth;
    const double s = engine.output.smoothingCoef;
    const int count = engine.settings.bandCount;

    for (int i = 0; i < n; ++i)
    {
        const double xL = sanitiseInput (left[i]);
        const double xR = sanitiseInput (right[i]);
        engine.output.outputWidth = smoothTowards (engine.output.outputWidth, widthTarget, s);
        engine.output.outputGain = smoothTowards (engine.output.outputGain, gainTarget, s);

        // Comes before the bands so that a frame completed at this sample sets their targets for
        // this very sample.
        processSpectralSample (engine, xL, xR);

        StereoPair sum;
        for (int b = 0; b < count; ++b)
        {
            // There is a single bank here, so each gain can be smoothed just before its one use
            // and is written back through the reference.
            auto& gain = engine.output.bandGainCurrent[(size_t) b];
            gain = smoothBandGain (gain, engine.output.bandGainTarget[(size_t) b], s);
            sum.left += spectralBandSample (engine, 0, b, engine.channels[0].levelTarget[(size_t) b], gain);
            sum.right += spectralBandSample (engine, 1, b, engine.channels[1].levelTarget[(size_t) b], gain);
        }

        const auto out = applyOutputStage (sum.left, sum.right, engine.output.outputWidth, engine.output.outputGain);
        left[i] = (float) out.left;
        right[i] = (float) out.right;
    }

    // Covers all maxBands entries; bands past the count still hold the zero set at the start, so
    // they add nothing.
    for (size_t b = 0; b < maxBands; ++b)
        context.bandPeaks[b] = std::max (context.bandPeaks[b], engine.peak[b]);
}

// The same with the band work turned around: each band over the whole chunk, several
// bands per instruction, then the band sums formed in band order per sample.
void runFilterBankFast (const VoiceCoreContext& context, float* left, float* right, int n) noexcept
{
    auto& engine = *context.filterBank;
    auto& workspace = *context.workspace;

    for (auto& bank : engine.banks)
        bank.peak.fill (0.0f);

    const double gainTarget = decibelsToGain (engine.settings.outputGainDb);
    const double widthTarget = engine.settings.outputWidth;
    const double s = engine.output.smoothingCoef;
    const int smoothedBands = std::max (engine.banks[0].count, engine.banks[1].count);

    // n must not exceed maxCoreSamples, the size of these arrays and of the workspace buffers.
    double inputL[maxCoreSamples], inputR[maxCoreSamples];
    for (int i = 0; i < n; ++i)
    {
        inputL[i] = sanitiseInput (left[i]);
        inputR[i] = sanitiseInput (right[i]);
    }
    const double* const input[2] = { inputL, inputR };

    GainRamp gains;
    // A copy of the gains at the chunk's start lets both banks run from the same point, as if side
    // by side.
    std::copy (engine.output.bandGainCurrent.begin(), engine.output.bandGainCurrent.end(), workspace.gainStart);
    gains.start = workspace.gainStart;
    gains.target = engine.output.bandGainTarget.data();
    gains.coef = s;
    // Exact equality is reachable because smoothBandGain snaps onto the target. One unsettled band
    // is enough to make all of them run their ramps.
    gains.settled =
        std::equal (engine.output.bandGainCurrent.begin(), engine.output.bandGainCurrent.begin() + smoothedBands,
                    engine.output.bandGainTarget.begin());

    // During a crossfade the outgoing bank runs until the fade ends, the incoming one throughout.
    const int outgoing = engine.activeBank;
    // Remembered here because the output loop clears crossfadeActive at the frame where the fade
    // ends, yet must still know which sums to read after it.
    const bool fading = engine.crossfadeActive;
    // At position 900 of a 1000-sample fade, a chunk of 256 runs the outgoing bank for 100 samples
    // and the incoming one for all 256. Past those 100 the active sums are never filled, so they
    // must not be read.
    const int outgoingSamples = fading ? std::min (n, engine.crossfadeLength - engine.crossfadePosition) : n;

    double activeL[maxCoreSamples], activeR[maxCoreSamples], incomingL[maxCoreSamples], incomingR[maxCoreSamples];
    double* const activeSums[2] = { activeL, activeR };
    double* const incomingSums[2] = { incomingL, incomingR };
    runFilterBankBands (*context.kernels, engine.banks[outgoing], engine, input, outgoingSamples, gains, workspace,
                        activeSums);
    // The second run reuses the workspace, which is fine since the first has already put its
    // results into its own sums.
    if (fading)
        runFilterBankBands (*context.kernels, engine.banks[1 - outgoing], engine, input, n, gains, workspace,
                            incomingSums);

    // The runs above leave the stored gains untouched, so they are moved on here by n steps, once,
    // however many banks used them. Repeating the same function step by step ends on the same
    // value as the per-sample form.
    if (! gains.settled)
        for (int k = 0; k < smoothedBands; ++k)
        {
            double g = engine.output.bandGainCurrent[(size_t) k];
            for (int i = 0; i < n; ++i)
                g = smoothBandGain (g, engine.output.bandGainTarget[(size_t) k], s);
            engine.output.bandGainCurrent[(size_t) k] = g;
        }

    for (int i = 0; i < n; ++i)
    {
        engine.output.outputWidth = smoothTowards (engine.output.outputWidth, widthTarget, s);
        engine.output.outputGain = smoothTowards (engine.output.outputGain, gainTarget, s);

        StereoPair sum;
        if (engine.crossfadeActive)
        {
            // The fade position moves only in this loop, after both banks have run. The outgoing
            // sums were filled for exactly the frames that are left, so activeL[i] is valid for as
            // long as this branch is taken.
            const double t = (double) engine.crossfadePosition / engine.crossfadeLength;
            const double outgoingWeight = std::sqrt (1.0 - t);
            const double incomingWeight = std::sqrt (t);
            sum.left = activeL[i] * outgoingWeight + incomingL[i] * incomingWeight;
            sum.right = activeR[i] * outgoingWeight + incomingR[i] * incomingWeight;

            if (++engine.crossfadePosition >= engine.crossfadeLength)
            {
                engine.activeBank = 1 - engine.activeBank;
                engine.crossfadeActive = false;
            }
        }
        else if (fading)
        {
            sum = { incomingL[i], incomingR[i] }; // the fade has ended within this chunk
        }
        else
        {
            sum = { activeL[i], activeR[i] };
        }

        const auto out = applyOutputStage (sum.left, sum.right, engine.output.outputWidth, engine.output.outputGain);
        left[i] = (float) out.left;
        right[i] = (float) out.right;
    }

    // Follows the output loop because that loop is where the fade position and the active bank are
    // brought up to date.
    updateBankLayout (engine);

    const auto& active = engine.banks[engine.activeBank];
    for (int b = 0; b < active.count; ++b)
        context.bandPeaks[b] = std::max (context.bandPeaks[b], active.peak[(size_t) b]);
}

// The level targets in effect from now on start the next segment.
void noteLevelTargets (const SpectralEngine& engine, LevelSegments& levels) noexcept
{
    // Writes into the slot at levels.count without closing it; the segment counts only once its
    // end is stored. The count must therefore be below maxSegments here.
    for (int ch = 0; ch < 2; ++ch)
        std::copy (engine.channels[ch].levelTarget.begin(), engine.channels[ch].levelTarget.end(),
                   levels.targets[levels.count][ch]);
}

void runSpectralFast (const VoiceCoreContext& context, float* left, float* right, int n) noexcept
{
    auto& engine = *context.spectral;
    auto& workspace = *context.workspace;
    engine.peak.fill (0.0f);

    const double gainTarget = decibelsToGain (engine.settings.outputGainDb);
    const double widthTarget = engine.settings.outputWidth;
    const double s = engine.output.smoothingCoef;
    const int count = engine.settings.bandCount;

    // The warped analysis first: it depends on the input only. Each completed frame
    // gives the bands new level targets from its sample on.
    auto& levels = workspace.levelSegments;
    levels.count = 0;
    // The first segment begins with the targets left by the previous chunk, which hold until a new
    // frame completes.
    noteLevelTargets (engine, levels);

    double inputL[maxCoreSamples], inputR[maxCoreSamples];
    for (int i = 0; i < n; ++i)
    {
        inputL[i] = sanitiseInput (left[i]);
        inputR[i] = sanitiseInput (right[i]);
    }
    // The callback is a lambda without captures and gets its data through a void pointer, so this
    // struct hands it the engine and the segment list.
    struct FrameNotes
    {
        SpectralEngine& engine;
        LevelSegments& levels;
    } notes { engine, levels };
    processSpectralSamples (
        engine, *context.kernels, inputL, inputR, n,
        [] (void* c, int sample) {
            auto& f = *static_cast<FrameNotes*> (c);
            // Closes the open segment just before this sample and then opens the next with the new
            // targets. Frames completing at samples 40 and 168 of a 256-sample chunk give ends 40,
            // 168 and 256. The targets are copied because later frames overwrite them before the
            // bands run.
            f.levels.ends[f.levels.count++] = sample;
            noteLevelTargets (f.engine, f.levels);
        },
        &notes);
    // Closes the last segment, so the whole chunk is covered even when no frame completed in it.
    levels.ends[levels.count++] = n;

    GainRamp gains;
    std::copy (engine.output.bandGainCurrent.begin(), engine.output.bandGainCurrent.end(), workspace.gainStart);
    gains.start = workspace.gainStart;
    gains.target = engine.output.bandGainTarget.data();
    gains.coef = s;
    // Only the bands in use are compared; a gain beyond the count could differ without needing a
    // ramp.
    gains.settled = std::equal (engine.output.bandGainCurrent.begin(), engine.output.bandGainCurrent.begin() + count,
                                engine.output.bandGainTarget.begin());

    double sumL[maxCoreSamples], sumR[maxCoreSamples];
    double* const sums[2] = { sumL, sumR };
    runSpectralBands (*context.kernels, engine, n, levels, gains, workspace, sums);

    // As with the filter bank, the band run only reads the gains, so the stored ones catch up by n
    // steps here.
    if (! gains.settled)
        for (int k = 0; k < count; ++k)
        {
            double g = engine.output.bandGainCurrent[(size_t) k];
            for (int i = 0; i < n; ++i)
                g = smoothBandGain (g, engine.output.bandGainTarget[(size_t) k], s);
            engine.output.bandGainCurrent[(size_t) k] = g;
        }

    // The bands never read width or output gain, so these can be smoothed after the band work and
    // still take one step per sample.
    for (int i = 0; i < n; ++i)
    {
        engine.output.outputWidth = smoothTowards (engine.output.outputWidth, widthTarget, s);
        engine.output.outputGain = smoothTowards (engine.output.outputGain, gainTarget, s);
        const auto out = applyOutputStage (sumL[i], sumR[i], engine.output.outputWidth, engine.output.outputGain);
        left[i] = (float) out.left;
        right[i] = (float) out.right;
    }

    for (size_t b = 0; b < maxBands; ++b)
        context.bandPeaks[b] = std::max (context.bandPeaks[b], engine.peak[b]);
}
} // namespace

void runVoiceCore (const VoiceCoreContext& context, float* left, float* right, int n) noexcept
{
    // Both are needed: kernels without scratch memory, or the reverse, fall back to the per-sample
    // loops.
    const bool fast = context.kernels != nullptr && context.workspace != nullptr;
    if (context.spectralMode)
        fast ? runSpectralFast (context, left, right, n) : runSpectralReference (context, left, right, n);
    else
        fast ? runFilterBankFast (context, left, right, n) : runFilterBankReference (context, left, right, n);

    // Comes last, after the limiter, because any gain applied later would move the samples off the
    // quantised steps.
    reduceBitDepth (left, right, n, context.settings->bitDepth, context.quantiserScale);
}
} // namespace sibilo
