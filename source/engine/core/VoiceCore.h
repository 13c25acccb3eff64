#pragma once

#include "engine/settings/EngineSettings.h"

namespace sibilo
{
struct FilterBankEngine;
struct SpectralEngine;
struct KernelSet;
struct BandWorkspace;

// What the core needs for one chunk besides the samples.
struct VoiceCoreContext
{
    bool spectralMode = false;
    FilterBankEngine* filterBank = nullptr;
    SpectralEngine* spectral = nullptr;
    float* bandPeaks = nullptr;               // 128 entries; only raised, never lowered
    const EngineSettings* settings = nullptr; // the block's snapshot; only its bit depth is read here
    double quantiserScale = 0.0;              // 2^(bitDepth - 1)

    // The vector kernels and their scratch memory; without kernels the core runs the
    // straightforward per-sample code, which gives the same results bit for bit.
    const KernelSet* kernels = nullptr;
    BandWorkspace* workspace = nullptr;
};

// Turns a stereo chunk at the engine rate into vocoder output, in place: analysis of
// the engine in effect, carriers times levels times band gains, the bank crossfade,
// output width, gain and limiter, per-band peaks, then the bit-depth reduction.
void runVoiceCore (const VoiceCoreContext& context, float* left, float* right, int n) noexcept;
} // namespace sibilo
