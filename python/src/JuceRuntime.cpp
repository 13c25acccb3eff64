#include "JuceRuntime.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace sibilo::python
{
void startJuceRuntime()
{
    // Never shut down: a render on another thread may outlive the interpreter's own
    // shutdown, and the end of the process frees everything anyway.
    static std::once_flag started;
    std::call_once (started, [] { juce::initialiseJuce_GUI(); });
}
} // namespace sibilo::python
