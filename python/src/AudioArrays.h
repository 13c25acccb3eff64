#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

namespace sibilo::python
{
namespace py = pybind11;

// Audio given from Python, as C-ordered float32 frames of interleaved channels
// (a copy only where the array was of another type or layout).
struct AudioArray
{
    py::array_t<float, py::array::c_style> samples;
    int64_t frames = 0;
    int channels = 0;
    bool oneDimensional = false; // shaped (frames,) rather than (frames, channels)
};

// Takes a float array shaped (frames,) or (frames, 1 or 2). Raises TypeError for
// anything but floating-point samples and ValueError for other shapes, naming `what`.
AudioArray audioFromPython (const py::handle& object, const char* what);

// A new float32 array of `frames` frames: (frames,) for mono output of a
// one-dimensional input, (frames, channels) otherwise.
py::array_t<float> newAudio (int64_t frames, int channels, bool oneDimensionalInput);
} // namespace sibilo::python
