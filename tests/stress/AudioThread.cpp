/*
 * Hands one job at a time from the message thread to a single worker thread. start() first waits
 * out the previous job, then stores the new one and sets busy; the worker clears busy after the
 * job returns, which is what finish() polls for. One mutex guards the job and both flags.
 */
#include "AudioThread.h"

#include <juce_events/juce_events.h>

namespace sibilo::stress
{
AudioThread::AudioThread()
    : thread ([this] { loop(); })
{
}

AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void AudioThread::run (std::function<void()> job)
{
    start (std::move (job));
    finish();
}

void AudioThread::start (std::function<void()> job)
{
    finish();
    {
        const std::lock_guard<std::mutex> hold (lock);
        pending = std::move (job);
        busy = true;
    }
    wake.notify_all();
}

void AudioThread::finish()
{
    while (isRunning())
        dispatchMessages (1);
}

bool AudioThread::isRunning() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return busy;
}

void AudioThread::loop()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [this] { return quit || busy; });
        // Looked at before quit, so a job already started still runs when the object is destroyed.
        if (busy)
        {
            auto job = std::move (pending);
            // Unlocked during the job, so isRunning() does not block the message thread.
            hold.unlock();
            job();
            hold.lock();
            busy = false;
        }
        else if (quit)
            return;
    }
}

void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace sibilo::stress
