/*
 * Turns Python arguments into the types the renderer takes: settings into ID=VALUE texts, paths
 * into absolute files, and states into memory blocks with a description of their source. A wrong
 * Python type raises TypeError here, while an unknown transport name throws Refusal, which the
 * module turns into ValueError. Code that calls into Python needs the GIL held; InterruptCheck
 * takes it itself.
 */
#include "PythonArguments.h"

#include "render/Refusal.h"
#include "render/SavedStateFiles.h"

namespace sibilo::python
{
namespace
{
std::string typeName (const py::handle& object)
{
    return py::str (py::type::of (object).attr ("__name__")).cast<std::string>();
}
} // namespace

juce::String settingText (const py::handle& id, const py::handle& value)
{
    if (py::isinstance<py::str> (value))
        return juce::String::fromUTF8 (value.cast<std::string>().c_str());

    const auto numbers = py::module_::import ("numbers");
    const auto numpy = py::module_::import ("numpy");
    // Booleans are tested before numbers because Python's bool counts as a Real, and str would
    // give "True" instead of "1".
    if (py::isinstance<py::bool_> (value) || py::isinstance (value, numpy.attr ("bool_")))
        return value.cast<bool>() ? "1" : "0";
    if (py::isinstance (value, numbers.attr ("Real")))
        return juce::String::fromUTF8 (py::str (value).cast<std::string>().c_str());

    throw py::type_error ("settings[" + py::repr (id).cast<std::string>() + "] must be a number or a text, not "
                          + typeName (value));
}

juce::StringArray assignmentsFrom (const py::handle& settings)
{
    juce::StringArray assignments;
    if (settings.is_none())
        return assignments;
    if (! py::isinstance (settings, py::module_::import ("collections.abc").attr ("Mapping")))
        throw py::type_error ("settings must be a dict of parameter ID to value, not " + typeName (settings));

    for (const auto& item : settings.attr ("items")())
    {
        const auto pair = item.cast<py::tuple>();
        if (! py::isinstance<py::str> (pair[0]))
            throw py::type_error ("settings keys must be parameter IDs (text), not " + typeName (pair[0]));
        const auto id = juce::String::fromUTF8 (pair[0].cast<std::string>().c_str());
        assignments.add (id + "=" + settingText (pair[0], pair[1]));
    }
    return assignments;
}

juce::File fileFrom (const py::handle& path, const char* what)
{
    const auto os = py::module_::import ("os");
    if (! py::isinstance<py::str> (path) && ! py::isinstance (path, os.attr ("PathLike")))
        throw py::type_error (std::string (what) + " must be a path (str or os.PathLike), not " + typeName (path));
    const auto absolute = os.attr ("path").attr ("abspath") (os.attr ("fspath") (path));
    // A PathLike object may return bytes from __fspath__, and abspath keeps that type, so the
    // result is checked again.
    if (! py::isinstance<py::str> (absolute))
        throw py::type_error (std::string (what) + " must be a path in text, not bytes");
    return juce::File (juce::String::fromUTF8 (absolute.cast<std::string>().c_str()));
}

StateArgument stateFrom (const py::handle& state, const char* what)
{
    if (state.is_none())
        return {};
    if (py::isinstance<py::bytes> (state) || py::isinstance<py::bytearray> (state)
        || py::isinstance<py::memoryview> (state))
    {
        // Calling Python's bytes copies a bytearray or memoryview into one unchanging block, so
        // one code path serves the three types.
        const auto bytes = py::bytes (py::module_::import ("builtins").attr ("bytes") (state)).cast<std::string>();
        const auto origin = juce::String ("the ") + what + " given";
        return { render::savedStateFromBytes (juce::MemoryBlock (bytes.data(), bytes.size()), origin), origin };
    }
    const auto file = fileFrom (state, what);
    return { render::readSavedState (file), "\"" + file.getFullPathName() + "\"" };
}

render::TransportMode transportFrom (const std::string& name)
{
    if (name == "plain")
        return render::TransportMode::plain;
    if (name == "compensated")
        return render::TransportMode::compensated;
    throw render::Refusal ("transport takes \"plain\" or \"compensated\", not \"" + name + "\"");
}

void warnAll (const std::vector<juce::String>& notes)
{
    // PyErr_WarnEx returns non-zero when a warning filter turns the warning into an exception; the
    // remaining notes are then dropped.
    for (const auto& note : notes)
        if (PyErr_WarnEx (PyExc_UserWarning, note.toRawUTF8(), 2) != 0)
            throw py::error_already_set();
}

bool InterruptCheck::operator()()
{
    const auto now = std::chrono::steady_clock::now();
    // next starts at construction time, so the first call goes on to check signals; after that,
    // calls within 100 ms of a check return here without touching the GIL.
    if (now < next)
        return true;
    next = now + std::chrono::milliseconds (100);

    const py::gil_scoped_acquire gil;
    // PyErr_CheckSignals runs Python's handlers only on the main thread; elsewhere it returns 0
    // and the render goes on.
    return PyErr_CheckSignals() == 0;
}
} // namespace sibilo::python
