#pragma once

#include "engine/settings/EngineSettings.h"

namespace sibilo
{
// A settings record passes through layers on its way from the parameters to the
// engines, and each layer repairs only what it must:
//
// 1. convertSettings, the snapshot: raw parameter values into engine units. Where a
//    conversion needs a finite number (rounding, a choice index, a clamp) a value
//    that is not finite takes the parameter's default; fields taken as they are pass
//    through unchanged, because the engines guard them.
// 2. settingsForEngines, in the pipeline: the output width acts on the two noise
//    carriers only.
// 3. Each engine's own guard, applied as the record enters it:
//    - clampForFilterBank: the bank designs filters from every field, so each gets
//      a finite replacement and its range;
//    - guardForSpectral: only non-finite values are replaced. The spectral layout
//      applies the band-range rule and its followers their own minimums, and the
//      engine compares the kept copy with the next block's record to decide on a
//      re-design, so finite values must stay exactly as the snapshot gave them.
//
// The engines' replacements (100 Hz, 10 kHz, 5 ms ...) are the neutral record's
// values, not the parameters' defaults: a record reaching an engine without passing
// the snapshot has no parameter to fall back to.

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
