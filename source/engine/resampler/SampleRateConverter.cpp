/*
 * Converts stereo audio between the host rate and the internal rate with windowed-sinc sums. In
 * both directions the new samples go in behind the history, and each output's offset, newest
 * sample and fill are noted on the way. convertPending then sums the noted outputs, and only after
 * that does the history move to the front, because the notes index the unmoved buffer. The sample
 * counts carry over from chunk to chunk, so the chunks of a stream must arrive in order.
 */
#include "engine/resampler/SampleRateConverter.h"

#include "engine/core/PowerOfTwo.h"
#include "engine/simd/KernelSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sibilo
{
namespace
{
// Each output sample's sums, tap after tap: the straightforward form, which every
// kernel matches bit for bit. The up converter's kernel is at its own scale, 1, and
// 1 (d - k) is d - k exactly.
void convertOneByOne (const ConversionJob& job, const SincTable& table) noexcept
{
    for (int o = 0; o < job.count; ++o)
    {
        double numL = 0.0, numR = 0.0, den = 0.0;

        for (int k = 0; k < job.taps; ++k)
        {
            // The centre shifts the kernel's peak 32 lower-rate samples into the past. At scale
            // 0.5 and offset 0.5, tap 64 gives |0.5 * (0.5 - 64) + 32| = 0.25, close to the peak.
            const double w = table.lookup (std::abs (job.scale * (job.offset[o] - k) + job.centre));
            den += w;
            // Taps older than the first sample since a reset add to den but not to the sums, which
            // makes the start fade in. The test also keeps stale samples out and the index inside
            // the buffer, as fill never exceeds the history length.
            if (k < job.fill[o])
            {
                const double* sample = job.history + 2 * (job.newest[o] - k);
                numL += w * sample[0];
                numR += w * sample[1];
            }
        }

        // With a full history a constant input of 1 gives equal sums, hence exactly 1 at every
        // fractional offset.
        job.left[o] = (float) (numL / den);
        job.right[o] = (float) (numR / den);
    }
}

// The outputs noted in `pending`, into left and right.
void convertPending (const PendingOutputs& pending, int count, const SincTable& table, double scale, int taps,
                     const double* history, ConversionMemo& memo, double* memoWeights, int memoCapacity, float* left,
                     float* right, const ConverterKernels* kernels) noexcept
{
    ConversionJob job;
    job.table = table.entries();
    job.pointsPerSample = SincTable::pointsPerSample;
    job.tableEnd = SincTable::pointsPerSample * SincTable::halfWidth;
    job.centre = SincTable::halfWidth;
    job.scale = scale;
    job.taps = taps;
    job.history = history;
    job.count = count;
    job.offset = pending.offset.data();
    job.newest = pending.newest.data();
    job.fill = pending.fill.data();
    job.left = left;
    job.right = right;
    // Set again for each job, so the memo points at the converter's present weight storage.
    memo.weights = memoWeights;
    memo.capacity = memoCapacity;
    job.memo = &memo;

    if (kernels != nullptr)
        kernels->convert (job);
    else
        convertOneByOne (job, table);
}
} // namespace

int downConverterHistoryLength (double hostRate) noexcept
{
    // At 32000 Hz this is 64 * 4 + 8 = 264, rounded up to 512, which covers the 258 taps of ratio
    // 0.25.
    return smallestPowerOfTwoAtLeast ((int64_t) (2.0 * SincTable::halfWidth * hostRate / lowestInternalRate) + 8);
}

void prepareDownConverter (DownConverter& dc, double hostRate)
{
    dc.historyLength = downConverterHistoryLength (hostRate);
    dc.history.assign (2 * ((size_t) dc.historyLength + largestHostPiece), 0.0);

    // Room for the weights of a run: the longest kernel plus the newest samples of the
    // run's outputs, at most lanes of the longest spacing apart.
    const auto spacing = (int) std::ceil (hostRate / lowestInternalRate);
    const int steps = dc.historyLength + ConversionMemo::maxLanes * spacing;
    // Reset along with the weights, because assign overwrites them and may move their storage.
    dc.memo = {};
    dc.memoWeights.assign ((size_t) steps * ConversionMemo::maxLanes, 0.0);
    dc.resetCounters();
}

int32_t downConverterTapCount (double ratio) noexcept
{
    // Ratio 0.25 gives 64 / 0.25 + 2 = 258 taps; the extra two cover an offset of up to one host
    // sample.
    return (int32_t) std::ceil (conversionDelayInternal / ratio) + 2;
}

int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out, const ConverterKernels* kernels) noexcept
{
    const int length = dc.historyLength;
    double* history = dc.history.data();
    int produced = 0;

    for (int start = 0; start < n; start += largestHostPiece)
    {
        const int piece = std::min (largestHostPiece, n - start);
        const int first = produced;

        for (int j = 0; j < piece; ++j)
        {
            history[2 * (length + j)] = inL[start + j];
            history[2 * (length + j) + 1] = inR[start + j];
            dc.fill = std::min (dc.fill + 1, length);

            // Internal sample number outputCount falls at host time outputCount / r.
            while ((double) dc.inputCount + 1e-9 >= (double) dc.outputCount / ratio
                   && produced < InternalChunk::capacity)
            {
                const int o = produced - first;
                // Host samples from the output's time to the newest input. At ratio 0.4, output 1
                // falls at 2.5, so it is noted when input 3 arrives, with offset 0.5. The 1e-9
                // above keeps rounding from pushing an output that falls on an input to the next
                // one.
                dc.pending.offset[(size_t) o] = (double) dc.inputCount - (double) dc.outputCount / ratio;
                dc.pending.newest[(size_t) o] = length + j;
                dc.pending.fill[(size_t) o] = dc.fill;
                ++produced;
                ++dc.outputCount;
            }

            ++dc.inputCount;
        }

        convertPending (dc.pending, produced - first, table, ratio, dc.tapCount, history, dc.memo,
                        dc.memoWeights.data(), (int) (dc.memoWeights.size() / ConversionMemo::maxLanes),
                        out.left.data() + first, out.right.data() + first, kernels);
        // The regions overlap when the piece is shorter than the history, hence memmove.
        std::memmove (history, history + 2 * piece, sizeof (double) * 2 * (size_t) length);
    }

    return produced;
}

void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR, const ConverterKernels* kernels) noexcept
{
    constexpr int length = UpConverter::historyLength;
    double* history = uc.history.data();
    int k = 0;
    int first = 0;

    for (int j = 0; j < n; ++j)
    {
        // Computed from the count rather than by adding up steps, so rounding errors do not
        // accumulate.
        const double t = (double) uc.outputCount * ratio;

        while (t + 1e-9 >= (double) uc.inputCount && k < m)
        {
            // At ratio 0.5 the outputs at t = 0, 0.5 and 1 take input 0, nothing and input 1, with
            // offsets 0, -0.5 and 0. The buffer has room for InternalChunk::capacity new samples,
            // so m must not exceed that.
            history[2 * (length + k)] = in.left[(size_t) k];
            history[2 * (length + k) + 1] = in.right[(size_t) k];
            uc.fill = std::min (uc.fill, length - 1) + 1;
            ++uc.inputCount;
            ++k;
        }

        const int o = j - first;
        uc.pending.offset[(size_t) o] = (double) (uc.inputCount - 1) - t;
        uc.pending.newest[(size_t) o] = length + k - 1;
        uc.pending.fill[(size_t) o] = uc.fill;
        ++uc.outputCount;

        // Sums when the notes are full or the last output is reached; the history stays in place
        // between these passes, so later indices continue from k.
        if (o + 1 == PendingOutputs::capacity || j + 1 == n)
        {
            convertPending (uc.pending, o + 1, table, 1.0, UpConverter::taps, history, uc.memo, uc.memoWeights.data(),
                            (int) (uc.memoWeights.size() / ConversionMemo::maxLanes), outL + first, outR + first,
                            kernels);
            first = j + 1;
        }
    }

    std::memmove (history, history + 2 * k, sizeof (double) * 2 * (size_t) length);
}

int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out) noexcept
{
    return downConvertChunk (dc, table, ratio, inL, inR, n, out, &widestKernelSet().converter);
}

void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR) noexcept
{
    upConvertChunk (uc, table, ratio, in, m, n, outL, outR, &widestKernelSet().converter);
}
} // namespace sibilo
