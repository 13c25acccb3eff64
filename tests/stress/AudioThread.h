#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sibilo::stress
{
// A host's audio thread: the suite's process calls run here, never on the message
// thread, while the message thread goes on dispatching messages as a host's does.
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    // Runs the job on the audio thread; returns when it has finished. The calling
    // thread, the message thread, dispatches messages meanwhile.
    void run (std::function<void()> job);

    // Starts the job and returns at once; finish() waits for it (dispatching messages).
    void start (std::function<void()> job);
    void finish();
    bool isRunning() const;

private:
    void loop();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::function<void()> pending;
    bool busy = false;
    bool quit = false;
    std::thread thread;
};

// Lets the message thread handle what has been posted to it, for about the given time.
void dispatchMessages (int milliseconds);
} // namespace sibilo::stress
