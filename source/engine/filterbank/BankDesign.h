#pragma once

#include "engine/carriers/CarrierBank.h"
#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/filterbank/BandLevelDetector.h"

#include <array>
#include <cstdint>

namespace sibilo
{
struct FilterBank;

// Everything a layout design fixes for one band of the filter bank.
struct BandDesign
{
    BandPassPair analysis; // states zero
    DetectorCoefficients detector;
    double centreHz = 0.0; // the analysis pair's reported centre
    double pinkNorm = 1.0;
    double overlapNorm = 1.0;
    double increment = 0.0; // of both oscillators
    CarrierBandDesign carrier;
    CarrierWidthDesign width; // the carrier at the bandwidth the design was made for
};

// A whole bank's layout: a pure computation from the band count, the range, the rate
// and the carrier bandwidth, so that it can be made away from the audio thread and
// put into effect in one cheap copy.
struct BankDesign
{
    int32_t count = 1;
    double loHz = 0.0;
    double hiHz = 0.0;
    double rate = 48000.0;
    double powerCoef = 0.0;      // 0.25 ms fast power smoother
    double carrierWidth = 100.0; // the bandwidth value the widths were designed for
    std::array<BandDesign, maxBands> bands;
};

void designBank (BankDesign& out, int count, double loHz, double hiHz, double rate, const PinkSpectrumTable& pinkTable,
                 double carrierWidth) noexcept;

// Puts a design into a bank: analysis and detectors designed with zero state, the
// carriers reset to the reference width and then set to the design's bandwidth at
// once. Noise, oscillator phases and types run on.
void installBank (FilterBank& bank, const BankDesign& design) noexcept;

// The carrier widths of a design for another bandwidth, for bands [0, design.count).
void designBankWidths (BankDesign& design, const PinkSpectrumTable& pinkTable, double carrierWidth) noexcept;
} // namespace sibilo
