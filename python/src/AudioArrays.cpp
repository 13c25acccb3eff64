/*
 * Checks audio handed over from Python and brings it into the one layout the processor reads,
 * float32 frames in C order. audioFromPython tests the sample type first and the shape second, and
 * converts only then; newAudio makes the matching array for the output.
 */
#include "AudioArrays.h"

#include <string>

namespace sibilo::python
{
namespace
{
std::string shapeText (const py::array& array)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string (array.shape (i));
    // Written as Python prints a tuple: (5,) for one dimension, (5, 2) for two, () for none.
    return text + (array.ndim() == 1 ? ",)" : ")");
}
} // namespace

AudioArray audioFromPython (const py::handle& object, const char* what)
{
    const std::string name (what);
    if (object.is_none())
        throw py::type_error (name + " must be an array of float samples, not None");

    // Accepts whatever NumPy can turn into an array, so a plain list of floats passes too.
    const auto array = py::array::ensure (object);
    if (! array)
    {
        PyErr_Clear();
        throw py::type_error (name + " must be an array of float samples, not "
                              + py::str (py::type::of (object).attr ("__name__")).cast<std::string>());
    }

    const auto dtype = array.dtype();
    if (dtype.kind() != 'f')
    {
        auto message = name + " must hold floating-point samples (float32 or float64, full scale at 1.0), not "
                       + dtype.attr ("name").cast<std::string>();
        if (dtype.kind() == 'i' || dtype.kind() == 'u')
            message += "; scale integer samples first, e.g. audio / 32768.0 for 16-bit PCM";
        throw py::type_error (message);
    }

    AudioArray audio;
    if (array.ndim() == 1)
    {
        audio.channels = 1;
        audio.oneDimensional = true;
    }
    else if (array.ndim() == 2)
    {
        if (array.shape (1) < 1 || array.shape (1) > 2)
        {
            auto message = name + " has " + std::to_string (array.shape (1))
                           + " channels; the plug-in takes mono or stereo, shaped (frames,) or (frames, 2)";
            // Shape (2, 48000) gets the transpose hint, (3, 5) does not, and (2, 2) is accepted as
            // two stereo frames.
            if (array.shape (0) <= 2 && array.shape (1) > 2)
                message += " (this one looks like (channels, frames): pass its transpose, " + name + ".T)";
            throw py::value_error (message);
        }
        audio.channels = (int) array.shape (1);
    }
    else
    {
        throw py::value_error (name + " must be shaped (frames,) or (frames, channels), not " + shapeText (array));
    }
    audio.frames = (int64_t) array.shape (0);
    // The cast would take integers too, without scaling them, which is why the sample type is
    // checked beforehand.
    audio.samples = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure (array);
    if (! audio.samples)
        throw py::error_already_set();
    return audio;
}

// The samples are not initialised, so the caller has to write every one. A one-dimensional input
// with stereo output gives (frames, 2).
py::array_t<float> newAudio (int64_t frames, int channels, bool oneDimensionalInput)
{
    if (oneDimensionalInput && channels == 1)
        return py::array_t<float> (std::vector<py::ssize_t> { (py::ssize_t) frames });
    return py::array_t<float> (std::vector<py::ssize_t> { (py::ssize_t) frames, (py::ssize_t) channels });
}
} // namespace sibilo::python
