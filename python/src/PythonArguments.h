#pragma once

#include "render/OfflineRenderer.h"

#include <pybind11/pybind11.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <vector>

namespace sibilo::python
{
namespace py = pybind11;

// A value of a settings dict as the renderer's --set reads it: text as it is, numbers
// (Python's or numpy's) in their shortest exact decimal form, booleans as 1 or 0.
// Raises TypeError for anything else.
juce::String settingText (const py::handle& id, const py::handle& value);

// {"bands": 16, "carrier": "Fixed-seed pink"} as the renderer's "ID=VALUE" list,
// in the dict's order; None gives none. Raises TypeError for anything but a mapping.
juce::StringArray assignmentsFrom (const py::handle& settings);

// A saved state and where it came from, for messages.
struct StateArgument
{
    juce::MemoryBlock block;
    juce::String origin;
};

// A saved state from bytes (bytes, bytearray, memoryview) or from a path (str or
// os.PathLike: a file or folder, whatever `sibilo-render --state` reads), through the
// renderer's own readers; None gives an empty block.
StateArgument stateFrom (const py::handle& state, const char* what);

// A path argument (str or os.PathLike) as an absolute file, relative to the working folder.
juce::File fileFrom (const py::handle& path, const char* what);

render::TransportMode transportFrom (const std::string& name);

// Python-side notes become warnings.
void warnAll (const std::vector<juce::String>& notes);

// Asked between blocks while the GIL is released: every tenth of a second it takes the
// GIL to let Python handle a signal (Ctrl-C). Returns false to stop the render, leaving
// the exception Python raised for the caller to rethrow.
class InterruptCheck
{
public:
    bool operator()();

private:
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
};
} // namespace sibilo::python
