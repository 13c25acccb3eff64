#pragma once

#include "engine/carriers/PinkSpectrumTable.h"
#include "engine/filterbank/BankDesign.h"
#include "engine/pipeline/TripleBuffer.h"
#include "engine/spectral/SpectralLayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace sibilo
{
// What the engine in effect is designed from: the inputs of its heavy designs.
struct LayoutKey
{
    double rate = 0.0; // the engine (internal) rate
    bool spectral = false;
    int32_t order = 9; // spectral analysis size
    int32_t count = 1;
    float startHz = 0.0f;
    float endHz = 0.0f;
    float fftLowMs = 0.0f; // spectral only
    double carrierWidth = 100.0;

    bool operator== (const LayoutKey&) const = default;
};

// A finished design for a key: the pink spectrum for its rate and the layout of the
// engine it names, with the carriers at its width.
struct LayoutDesign
{
    LayoutKey key;
    uint32_t serial = 0; // counts designs, so that a consumer can tell a new one
    PinkSpectrumTable pinkTable;
    BankDesign bank;       // filter bank keys
    SpectralLayout layout; // spectral keys
};

// Designs layouts on a thread of its own, so that a setting that changes the layout
// never makes the audio thread wait for a design: the audio thread posts the key it
// wants (the newest wins) and later installs whatever design has been finished.
// Posting and taking neither lock, allocate nor wait.
class LayoutDesigner
{
public:
    LayoutDesigner();
    ~LayoutDesigner();

    LayoutDesigner (const LayoutDesigner&) = delete;
    LayoutDesigner& operator= (const LayoutDesigner&) = delete;

    // (Re)starts the thread, with every page of the design slots written first
    // (allocates; not on the audio thread). A request posted before is kept.
    void start();

    // Audio thread: asks for a design of `key`; a later post replaces an earlier one
    // that has not been started.
    void post (const LayoutKey& key) noexcept;

    // Audio thread: the newest finished design, or nullptr when none has been
    // finished since the last call. The design stays valid until the next call.
    const LayoutDesign* takeFinished() noexcept;

    // Designs a key on the calling thread (the worker's job, also for tests).
    static void design (const LayoutKey& key, LayoutDesign& out) noexcept;

private:
    void run();
    void stop();

    std::unique_ptr<TripleBuffer<LayoutKey>> requests;
    std::unique_ptr<TripleBuffer<LayoutDesign>> finished;
    std::atomic<uint32_t> requestCount { 0 };
    std::atomic<bool> quit { false };
    uint32_t serial = 0;
    std::thread worker;
};
} // namespace sibilo
