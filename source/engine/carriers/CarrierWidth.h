#pragma once

#include "engine/carriers/CarrierType.h"
#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/design/BandPass.h"

namespace sibilo
{
// The band-pass of a band's carrier has a width that follows the carrier bandwidth
// setting: narrower below 100, the band layout's reference width at 100, wider above
// and opening towards unfiltered pink noise at the top. A gain keeps the pink power
// through it equal to that through the reference pair. Everything here is a pure
// computation, callable on any thread.

// The bandwidth value every layout design starts from: the reference width.
inline constexpr double referenceBandwidth = 100.0;

// What a layout design fixes for one band's carrier: its edges, centre and rate, and
// the reference pair on them at the reference width, with the pink energy it passes.
struct CarrierBandDesign
{
    BandPassPair reference; // with its reported centre (fcRef) and bandwidth (bwRef)
    double loHz = 0.0;
    double hiHz = 0.0;
    double centreHz = 0.0;
    double rate = 48000.0;
    double referenceEnergy = 1.0;
};

CarrierBandDesign designCarrierBand (double loHz, double hiHz, double centreHz, double rate,
                                     double pinkTableRate) noexcept;

// What a bandwidth (0..200) makes of a band's carrier filter: the target pair with its
// report, the gain that keeps the reference pink power and the open share.
struct CarrierWidthDesign
{
    double bandwidth = referenceBandwidth;
    BandPassPair target;
    double gainTarget = 1.0;
    double openMixTarget = 0.0;
};

CarrierWidthDesign designCarrierWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                       double bandwidth) noexcept;

// The same, with the reference width taken as the reference pair itself (what a layout
// design installs).
CarrierWidthDesign designBandWidth (const CarrierBandDesign& band, const PinkSpectrumTable& table,
                                    double bandwidth) noexcept;

// The width divisor for a bandwidth (larger divisor, narrower band).
double carrierWidthDivisor (const CarrierBandDesign& band, double bandwidth) noexcept;

// The bandwidth value the carriers are designed with: 100 for "Sine", otherwise the
// carrier bandwidth setting guarded to 0..200.
double carrierWidthFor (CarrierType carrier, float carrierBandwidth) noexcept;

// Summed power of the reference carrier pairs of bands [0, count) at angle omega,
// at least 1: where neighbouring carrier bands overlap, dividing by its square root
// keeps their summed power at a band centre from exceeding unity.
double carrierOverlapPower (const CarrierBandDesign* designs, int count, double omega) noexcept;
} // namespace sibilo
