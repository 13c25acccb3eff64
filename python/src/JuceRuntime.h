#pragma once

namespace sibilo::python
{
// Starts the framework's runtime (its message manager) once per process, on the
// thread that imports the module. Renders and streams then run on any thread, as the
// renderer's batch workers do: nothing the processor does offline needs messages
// delivered, and none are dispatched.
void startJuceRuntime();
} // namespace sibilo::python
