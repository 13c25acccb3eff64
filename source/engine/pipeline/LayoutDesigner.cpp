#include "engine/pipeline/LayoutDesigner.h"

#include "engine/design/BandLayout.h"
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
    if (worker.joinable())
    {
        quit = true;
        requestCount.fetch_add (1);
        requestCount.notify_one();
        worker.join();
    }
}

void LayoutDesigner::start()
{
    if (! worker.joinable())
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
// thread, which hosts run at a real-time priority but a plain host or a test may not.
void becomeBackgroundThread() noexcept
{
#if defined(__linux__)
    sched_param none {};
    pthread_setschedparam (pthread_self(), SCHED_BATCH, &none); // no preemption on wake-up
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), 10);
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
