/*
 * Computes a complete filter bank layout and copies it into a running bank. designBank does the
 * costly work on a BankDesign alone: band filters, detectors and carriers first, then the overlap
 * gains, which need the whole set of carriers, and finally the widths. installBank only spreads
 * the finished values over the bank's per-field arrays and resets analysis state. designBankWidths
 * can be run again by itself when just the carrier bandwidth changes, because it reads the carrier
 * designs already stored.
 */
#include "engine/filterbank/BankDesign.h"

#include "engine/carriers/CarrierOscillator.h"
#include "engine/design/PinkResponse.h"
#include "engine/filterbank/FilterBankEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{
namespace
{
// A full bank of 128 bands evaluates 128 * 512 = 65536 points, which is why this belongs in the
// design and not in installBank.
constexpr int pinkEnergyPoints = 512;

// The analysis pair is narrower than the carrier's reference pair, so that a band's
// level is not raised by its neighbours' energy.
constexpr double analysisWidthDivisor = 1.5;

constexpr double fastPowerSeconds = 0.00025;
} // namespace

// Needs count and every band's carrier to be in place already; nothing but the widths and the
// recorded bandwidth changes.
void designBankWidths (BankDesign& d, const PinkSpectrumTable& pinkTable, double carrierWidth) noexcept
{
    d.carrierWidth = carrierWidth;
    for (int i = 0; i < d.count; ++i)
        d.bands[(size_t) i].width = designBandWidth (d.bands[(size_t) i].carrier, pinkTable, carrierWidth);
}

void designBank (BankDesign& d, int count, double loHz, double hiHz, double rate, const PinkSpectrumTable& pinkTable,
                 double carrierWidth) noexcept
{
    // Keeps every later index inside the fixed arrays; a request for 200 bands becomes 128.
    d.count = std::clamp (count, 1, maxBands);
    d.loHz = loHz;
    d.hiHz = hiHz;
    d.rate = rate;
    // At 48 kHz the time constant is 12 samples, so the coefficient is exp(-1/12), about 0.92.
    d.powerCoef = std::exp (-1.0 / (fastPowerSeconds * rate));

    const auto layout = computeBandLayout (d.count, loHz, hiHz, rate);
    const double pinkRate = pinkTable.rate;

    for (int i = 0; i < d.count; ++i)
    {
        auto& band = d.bands[(size_t) i];
        const double el = layout.edgeHz[(size_t) i];
        // Neighbouring bands share an edge: the upper edge of band i is the lower edge of band i +
        // 1.
        const double eh = layout.edgeHz[(size_t) i + 1];
        const double fc = layout.centreHz[(size_t) i];

        designBandPass (band.analysis, el, eh, rate, analysisWidthDivisor, fc);
        band.carrier = designCarrierBand (el, eh, fc, rate, pinkRate);
        band.centreHz = band.analysis.centreHz;
        band.increment = oscillatorIncrement (band.centreHz, rate);
        band.detector = designDetector (band.centreHz, rate);
        band.pinkNorm = 1.0 / std::sqrt (pinkBandEnergy (pinkRate, band.analysis, pinkEnergyPoints));
    }

    // Where neighbouring carrier bands overlap, their summed power at a band centre
    // must not exceed unity.
    std::array<CarrierBandDesign, maxBands> carriers;
    // The carriers are gathered into one contiguous array because the overlap function takes a
    // pointer to them, and this has to wait until all are designed.
    for (int i = 0; i < d.count; ++i)
        carriers[(size_t) i] = d.bands[(size_t) i].carrier;
    for (int j = 0; j < d.count; ++j)
    {
        const double omega = 2.0 * std::numbers::pi * layout.centreHz[(size_t) j] / rate;
        // Power is turned into an amplitude gain by the square root: a summed power of 4 gives a
        // gain of 0.5.
        d.bands[(size_t) j].overlapNorm = 1.0 / std::sqrt (carrierOverlapPower (carriers.data(), d.count, omega));
    }

    designBankWidths (d, pinkTable, carrierWidth);
}

void installBank (FilterBank& bank, const BankDesign& d) noexcept
{
    bank.count = d.count;
    bank.loHz = d.loHz;
    bank.hiHz = d.hiHz;
    bank.powerCoef = d.powerCoef;

    auto& a = bank.analysis;
    for (int i = 0; i < d.count; ++i)
    {
        const auto& band = d.bands[(size_t) i];
        for (int s = 0; s < 2; ++s)
        {
            const auto& section = band.analysis.coefficients.section[s];
            // Rows 0 to 2 hold section 0 and rows 3 to 5 section 1, the order runPairAt reads;
            // changing it here alone would mix up the coefficients.
            a.coefficients[3 * s][i] = section.b0;
            a.coefficients[3 * s + 1][i] = section.a1;
            a.coefficients[3 * s + 2][i] = section.a2;
        }
        a.apCoef[i] = band.detector.apCoef;
        a.slowCoef[i] = band.detector.slowCoef;
        a.boost[i] = band.detector.boost;
        // The old state was built up under other coefficients, so both filter and detector restart
        // from silence in every channel.
        for (auto& channel : bank.detectors)
            clearDetectorState (channel, i);

        bank.centreHz[(size_t) i] = band.centreHz;
        // Both normalisers are fixed per band, so they are merged into one factor here.
        bank.noiseNorm[(size_t) i] = band.pinkNorm * band.overlapNorm;
        installCarrierBand (bank.carriers, i, band.carrier, band.width, band.increment);
    }
    // Peaks gathered under the previous layout would belong to different bands, so the whole array
    // is cleared, including entries beyond count.
    bank.peak.fill (0.0f);
}
} // namespace sibilo
