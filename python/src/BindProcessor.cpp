/*
 * Binds StreamingProcessor to Python as the Processor class. The free functions here convert
 * arguments and results between Python and C++ and leave the audio work to the processor. They
 * share one pattern: Python objects are read or created while the GIL is held, and the GIL is
 * released only around the processor's own work. Keep that order when adding a method, because
 * touching a Python object without the GIL is undefined behaviour.
 */
#include "AudioArrays.h"
#include "Bindings.h"
#include "PythonArguments.h"
#include "StreamingProcessor.h"

#include "render/SavedStateFiles.h"

#include <pybind11/stl.h>

namespace sibilo::python
{
namespace
{
// Building the processor needs no Python object, so other Python threads can run meanwhile. An
// output channel count that was not given is passed on as 0.
std::unique_ptr<StreamingProcessor> makeStreamingProcessor (double sampleRate, int maxBlock,
                                                            std::optional<int> outputChannels)
{
    const py::gil_scoped_release released;
    return std::make_unique<StreamingProcessor> (sampleRate, maxBlock, outputChannels.value_or (0));
}

// Converts the block, allocates the output and processes from one buffer into the other. The
// output has as many frames as the input, and an empty block goes through the same steps.
py::array_t<float> processBlock (StreamingProcessor& processor, const py::object& block)
{
    const auto audio = audioFromPython (block, "block");
    // Asked before processing, because the output array must have its final shape while the GIL is
    // still held.
    const int outputs = processor.outputChannelsFor (audio.channels);
    auto output = newAudio (audio.frames, outputs, audio.oneDimensional);
    // Both pointers are fetched before the GIL is released. They stay valid because audio and
    // output hold references to their arrays until the function returns.
    const float* input = audio.samples.data();
    float* written = output.mutable_data();
    {
        // The inner scope ends the release before output is returned, since handing over the array
        // needs the GIL again.
        const py::gil_scoped_release released;
        processor.process (input, audio.frames, audio.channels, written);
    }
    return output;
}

// Works in three steps: the Python value becomes text with the GIL held, the processor applies it
// with the GIL released, and a warning is raised with the GIL held again.
void setParameter (StreamingProcessor& processor, const std::string& id, const py::object& value)
{
    const auto text = settingText (py::str (id), value);
    render::AppliedSetting applied;
    {
        const py::gil_scoped_release released;
        applied = processor.set (juce::String::fromUTF8 (id.c_str()), text);
    }
    // The parameter already has its new value when the warning is given, so the warning reports a
    // change and does not prevent it.
    if (applied.wasAdjusted())
        warnAll ({ applied.id + " set to " + applied.appliedText + ", its nearest step" });
}

void loadState (StreamingProcessor& processor, const py::object& state)
{
    // None is turned away here with a message naming the method, before stateFrom looks at the
    // argument.
    if (state.is_none())
        throw py::type_error ("load_state needs a state (bytes or a path), not None");
    const auto argument = stateFrom (state, "state");
    // Released only once the argument has been turned into C++ data. If loading throws, this
    // object's destructor takes the GIL back before pybind11 translates the exception into a
    // Python one.
    const py::gil_scoped_release released;
    processor.loadState (argument.block, argument.origin);
}

py::bytes stateBytes (StreamingProcessor& processor)
{
    // Declared outside the inner scope, so that the block filled without the GIL is still there
    // when the bytes object is made with it.
    juce::MemoryBlock state;
    {
        const py::gil_scoped_release released;
        state = processor.getState();
    }
    // The size is passed explicitly because the state is binary and may contain zero bytes, where
    // a plain C string would end. The bytes object holds its own copy.
    return py::bytes (static_cast<const char*> (state.getData()), state.getSize());
}

void saveState (StreamingProcessor& processor, const py::object& path)
{
    // The path has to be read while the GIL is held; gathering the state and writing it to disk
    // then run without it.
    const auto file = fileFrom (path, "path");
    const py::gil_scoped_release released;
    render::writeSavedState (processor.getState(), file);
}
} // namespace

// Methods that take Python objects release the GIL inside the functions above. reset and close
// have none to convert, so a call guard releases it for the whole call. Either way, a call that
// waits its turn on a shared processor does not hold up every other Python thread.
void bindProcessor (py::module_& m)
{
    py::class_<StreamingProcessor> (m, "Processor", R"(The processor streamed block by block, as a host runs it.

    Processor(sample_rate, max_block=4096, *, output_channels=None)

Blocks of any length go in and as many frames come out, delayed by ``latency``
frames; the transport plays from 0 and advances with every frame, so
"Fixed-seed pink" noise starts with the first block. The first block's shape
decides the stream's channels: (frames,) for mono, (frames, 2) for stereo.
Settings and states given before the first block are in effect from its first
sample; later ones change the running stream as host automation does (gains
glide, a new band layout fades in).

Streaming a signal followed by ``latency`` frames of silence and dropping the
first ``latency`` output frames gives exactly ``render()``'s output, whatever the
block lengths. The GIL is released while a block is processed; one object may
be shared by threads (their calls take turns). Use it as a context manager, or
call ``close()``, to free it at once.

Args:
    sample_rate: the stream's rate in Hz, 8000 to 384000.
    max_block: the host block size the processor is prepared for, 1 to 65536;
        longer blocks are processed in slices of it, and the output does not
        depend on it.
    output_channels: 1 or 2; by default as many as the input has (mono input
        may give stereo output, stereo input only stereo).)")
        .def (py::init (&makeStreamingProcessor), py::arg ("sample_rate"), py::arg ("max_block") = 4096, py::kw_only(),
              py::arg ("output_channels") = py::none())
        .def ("set", &setParameter, py::arg ("id"), py::arg ("value"),
              R"(Set a parameter by ID to a plain value, as ``render(settings=...)`` does.

Numbers are in the parameter's units, choices by index or text, switches as
True/False. A value between steps snaps to the nearest one with a warning.
Raises ValueError for an unknown ID or a value the parameter does not take.)")
        .def ("process", &processBlock, py::arg ("block"),
              R"(Process one block and return the output of the same length, float32.

The block is shaped (frames,) or (frames, channels) like ``render()``'s audio;
the output keeps a (frames,) shape for mono output and is (frames, channels)
otherwise. NaN and infinite samples are read as 0.)")
        .def_property_readonly ("latency", &StreamingProcessor::getLatencySamples,
                                R"(The frames by which the output lags the input, for the settings in effect.

It changes with the analysis mode, its size, the low-band budget and the
internal rate.)")
        .def_property_readonly ("sample_rate", &StreamingProcessor::getSampleRate, "The stream's rate in Hz.")
        .def_property_readonly ("max_block", &StreamingProcessor::getMaxBlock, "The block size prepared for.")
        .def ("reset", &StreamingProcessor::reset, py::call_guard<py::gil_scoped_release>(),
              R"(Start a new stream: every filter and carrier cleared, the transport back at 0.

The settings stay. The output then equals that of a new Processor with the same
settings, and the next block may have other channels.)")
        .def_property_readonly ("state", &stateBytes,
                                R"(The saved state, as bytes: what ``sibilo-render --save-state`` writes.

``render(state=...)``, ``load_state`` and ``sibilo-render --state`` read it.)")
        .def ("load_state", &loadState, py::arg ("state"),
              R"(Load a saved state: bytes, or the path of anything ``sibilo-render --state`` reads.

Raises ValueError when it is not a state of this plug-in.)")
        .def ("save_state", &saveState, py::arg ("path"),
              "Write the saved state to a file (replaced whole), as ``sibilo-render --save-state`` does.")
        .def ("close", &StreamingProcessor::close, py::call_guard<py::gil_scoped_release>(),
              "Free the processor; using it afterwards raises ValueError.")
        .def ("__enter__", [] (py::object self) { return self; })
        .def (
            "__exit__",
            [] (StreamingProcessor& processor, const py::args&) {
                // The exception details passed in are ignored and nothing is returned, so an
                // exception raised inside the with block carries on after the processor is closed.
                const py::gil_scoped_release released;
                processor.close();
            },
            "Close the processor.");
}
} // namespace sibilo::python
