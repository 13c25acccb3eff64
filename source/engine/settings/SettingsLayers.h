#pragma once

#include "engine/settings/EngineSettings.h"

namespace sibilo
{
// A settings record passes through layers on its way from the parameters to the
// engines, and each layer repairs only what it must:
//
// 1. convertSettings, the snapshot: raw parameter values into engine units, with the
//    ranges and defaults of the parameter table. Where a conversion needs a finite
//    number (rounding, a choice index, a clamp) a value that is not finite takes the
//    parameter's default, with one exception: the carrier bandwidth takes 100, the
//    reference width, not its default 86.2. At 100 the carrier band-pass is the
//    layout's own reference pair at unity gain; 86.2 is a choice of sound, and a value
//    nobody chose (a broken automation) should not make one. The carrier design takes
//    100 for a width that is not finite too. Fields taken as they are pass through
//    unchanged, because the engines guard them.
// 2. settingsForEngines, in the pipeline: the output width acts on the two noise
//    carriers only.
// 3. Each engine's own guard, applied as the record enters it:
//    - clampForFilterBank: the bank designs filters from every field, so each gets
//      a finite replacement and its parameter's range;
//    - guardForSpectral: only non-finite values are replaced. The spectral layout
//      applies the band-range rule and its followers their own minimums, and the
//      engine compares the kept copy with the next block's record to decide on a
//      re-design, so finite values must stay exactly as the snapshot gave them.
//
// The engines' replacements (100 Hz, 10 kHz, 5 ms ...) are the neutral record's
// values (a default-constructed EngineSettings), not the parameters' defaults: a
// record reaching an engine without passing the snapshot has no parameter to fall
// back to.
//
// The first call of convertSettings or clampForFilterBank reads the parameter table
// (building it if needed, which allocates); the snapshot taken in prepareToPlay comes
// first, so the audio thread only reads what was read there.

// Round half away from zero as the snapshot does it: add 0.49999997 carrying the
// sign, then truncate.
float roundSettingValue (float value) noexcept;

// Truncation toward zero that maps non-finite values to 0 instead of invoking
// undefined behaviour.
int32_t truncateToInt (float value) noexcept;

EngineSettings convertSettings (const RawParameterValues& raw) noexcept;

EngineSettings settingsForEngines (const EngineSettings& s) noexcept;

EngineSettings clampForFilterBank (const EngineSettings& s) noexcept;

EngineSettings guardForSpectral (const EngineSettings& s) noexcept;
} // namespace sibilo
