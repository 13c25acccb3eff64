#include "engine/resampler/SampleRateConverter.h"

#include "engine/settings/Guards.h"

#include <algorithm>
#include <cmath>

namespace sibilo
{
int downConverterHistoryLength (double hostRate) noexcept
{
    return smallestPowerOfTwoAtLeast ((int64_t) (2.0 * SincTable::halfWidth * hostRate / lowestInternalRate) + 8);
}

void prepareDownConverter (DownConverter& dc, double hostRate)
{
    const int history = downConverterHistoryLength (hostRate);
    dc.historyL.assign ((size_t) history, 0.0f);
    dc.historyR.assign ((size_t) history, 0.0f);
    dc.historyMask = history - 1;
    dc.resetCounters();
}

int32_t downConverterTapCount (double ratio) noexcept
{
    return (int32_t) std::ceil (conversionDelayInternal / ratio) + 2;
}

int downConvertChunk (DownConverter& dc, const SincTable& table, double ratio, const float* inL, const float* inR,
                      int n, InternalChunk& out) noexcept
{
    constexpr double centre = SincTable::halfWidth;
    const int historySize = dc.historyMask + 1;
    int produced = 0;

    for (int j = 0; j < n; ++j)
    {
        dc.historyL[(size_t) dc.writeIndex] = inL[j];
        dc.historyR[(size_t) dc.writeIndex] = inR[j];
        dc.fill = std::min (dc.fill + 1, historySize);

        // Internal sample number outputCount falls at host time outputCount / r.
        while ((double) dc.inputCount + 1e-9 >= (double) dc.outputCount / ratio && produced < InternalChunk::capacity)
        {
            const double d = (double) dc.inputCount - (double) dc.outputCount / ratio;
            double numL = 0.0, numR = 0.0, den = 0.0;

            for (int k = 0; k < dc.tapCount; ++k)
            {
                const double w = table.lookup (std::abs (ratio * (d - k) + centre));
                den += w;
                if (k < dc.fill)
                {
                    const auto index = (size_t) ((dc.writeIndex - k) & dc.historyMask);
                    numL += w * dc.historyL[index];
                    numR += w * dc.historyR[index];
                }
            }

            out.left[(size_t) produced] = (float) (numL / den);
            out.right[(size_t) produced] = (float) (numR / den);
            ++produced;
            ++dc.outputCount;
        }

        dc.writeIndex = (dc.writeIndex + 1) & dc.historyMask;
        ++dc.inputCount;
    }

    return produced;
}

void upConvertChunk (UpConverter& uc, const SincTable& table, double ratio, const InternalChunk& in, int m, int n,
                     float* outL, float* outR) noexcept
{
    constexpr double centre = SincTable::halfWidth;
    int k = 0;

    for (int j = 0; j < n; ++j)
    {
        const double t = (double) uc.outputCount * ratio;

        while (t + 1e-9 >= (double) uc.inputCount && k < m)
        {
            uc.ringL[(size_t) uc.writeIndex] = in.left[(size_t) k];
            uc.ringR[(size_t) uc.writeIndex] = in.right[(size_t) k];
            uc.writeIndex = (uc.writeIndex + 1) % UpConverter::ringSize;
            uc.fill = std::min (uc.fill, UpConverter::ringSize - 1) + 1;
            ++uc.inputCount;
            ++k;
        }

        const double d = (double) (uc.inputCount - 1) - t;
        double numL = 0.0, numR = 0.0, den = 0.0;

        for (int q = 0; q < UpConverter::taps; ++q)
        {
            const double w = table.lookup (std::abs (d - q + centre));
            den += w;
            if (q < uc.fill)
            {
                const auto index = (size_t) ((uc.writeIndex - 1 - q + UpConverter::ringSize) % UpConverter::ringSize);
                numL += w * uc.ringL[index];
                numR += w * uc.ringR[index];
            }
        }

        outL[j] = (float) (numL / den);
        outR[j] = (float) (numR / den);
        ++uc.outputCount;
    }
}
} // namespace sibilo
