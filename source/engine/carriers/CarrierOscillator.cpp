#include "engine/carriers/CarrierOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sibilo
{

double oscillatorIncrement (double centreHz, double rate) noexcept
{
    return std::clamp (centreHz / rate, 1e-7, 0.45);
}

void resetCarrierState (CarrierFilter& f, CarrierOscillator& o, CarrierType carrier) noexcept
{
    f.noisePath = {};
    f.postNow = {};
    f.postPrev = {};
    f.current = f.target.coefficients;
    f.gain = f.gainTarget;
    f.openMix = f.openMixTarget;
    f.rampLeft = 0;

    o.phase = 0.0;
    o.type = o.previousType = carrier;
    o.fade = 1.0;
}
} // namespace sibilo
