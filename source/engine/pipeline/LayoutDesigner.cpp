#include "engine/pipeline/LayoutDesigner.h"

#include "engine/design/BandLayout.h"
#include "engine/pipeline/ResidentMemory.h"
#include "engine/settings/Fallbacks.h"

#if defined(__linux__)
    #include <pthread.h>
    #include <sched.h>
    #include <sys/resource.h>
    #include <sys/syscall.h>
    #include <unistd.h>
#endif

namespace sibilo
{
LayoutDesigner::LayoutDesigner()
    : requests (std::make_unique<TripleBuffer<LayoutKey>>()),
      finished (std::make_unique<TripleBuffer<LayoutDesign>>())
{
}

LayoutDesigner::~LayoutDesigner()
{
    stop();
}

void LayoutDesigner::stop()
{
    if (worker.joinable())
    {
        quit = true;
        requestCount.fetch_add (1);
        requestCount.notify_one();
        worker.join();
        quit = false;
    }
}

void LayoutDesigner::start()
{
    // With the worker stopped nothing else touches the slots: every page of them is
    // written now, so that neither thread meets a fresh page while audio runs.
    stop();
    for (auto& slot : finished->allSlots())
        makeResident (slot);
    for (auto& slot : requests->allSlots())
        makeResident (slot);
    worker = std::thread ([this] { run(); });
}

void LayoutDesigner::post (const LayoutKey& key) noexcept
{
    requests->back() = key;
    requests->publish();
    requestCount.fetch_add (1);
    requestCount.notify_one(); // a futex wake when the worker sleeps; never a lock
}

const LayoutDesign* LayoutDesigner::takeFinished() noexcept
{
    return finished->take() ? &finished->front() : nullptr;
}

void LayoutDesigner::design (const LayoutKey& key, LayoutDesign& out) noexcept
{
    out.key = key;
    const double rate = sanitiseRate (key.rate);
    buildPinkSpectrum (out.pinkTable, rate);

    if (key.spectral)
    {
        SpectralLayoutRequest request;
        request.order = key.order;
        request.settings.bandCount = key.count;
        request.settings.startHz = key.startHz;
        request.settings.endHz = key.endHz;
        request.settings.fftLowMs = key.fftLowMs;
        request.rate = rate;
        request.pinkTable = &out.pinkTable;
        request.carrierWidth = key.carrierWidth;
        designSpectralLayout (request, out.layout);
    }
    else
    {
        const auto range = bandRange (key.count, key.startHz, key.endHz, rate);
        designBank (out.bank, key.count, range.loHz, range.hiHz, rate, out.pinkTable, key.carrierWidth);
    }
}

namespace
{
// Designs are background work: they must never take the processor from the audio
// thread, whatever priority the host gives it. Many hosts on a desktop without
// real-time rights run their audio thread at the ordinary priority; any ordinary
// weight here would take time slices from it on a shared core. SCHED_IDLE runs only
// when nothing else wants the core. The thread inherits its creator's policy (a
// real-time one when prepared from the audio thread), so both are set here.
void becomeBackgroundThread() noexcept
{
#if defined(__linux__)
    sched_param none {};
    if (pthread_setschedparam (pthread_self(), SCHED_IDLE, &none) != 0)
    {
        // Refused (a kernel or sandbox without it): the ordinary policy at the lowest
        // weight that nice offers.
        constexpr int weakestNice = 19;
        pthread_setschedparam (pthread_self(), SCHED_OTHER, &none);
        setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), weakestNice);
    }
#endif
}
} // namespace

void LayoutDesigner::run()
{
    becomeBackgroundThread();
    uint32_t seen = 0;
    while (! quit)
    {
        requestCount.wait (seen);
        seen = requestCount.load();
        if (quit)
            break;
        if (! requests->take())
            continue;

        auto& out = finished->back();
        design (requests->front(), out);
        out.serial = ++serial;
        finished->publish();
    }
}
} // namespace sibilo
