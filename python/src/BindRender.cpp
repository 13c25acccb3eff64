/*
 * Renders a whole signal in one call, from Python arguments to a new output array. renderArray
 * turns the arguments into render settings through the shared helpers, builds a WholeRender job,
 * passes its notes on as warnings and then lets it fill the array. The GIL is held while Python
 * objects are read or made, and released for building the job and for running it.
 */
#include "AudioArrays.h"
#include "Bindings.h"
#include "PythonArguments.h"
#include "WholeRender.h"

#include <pybind11/stl.h>

namespace sibilo::python
{
namespace
{
py::array_t<float> renderArray (const py::object& audioObject, double sampleRate, const py::object& settings,
                                const py::object& state, const std::string& transport, double tail, int blockSize,
                                std::optional<int> outputChannelsWanted)
{
    const auto audio = audioFromPython (audioObject, "audio");
    // Left out, the output follows the input: a mono signal gives 1 and a stereo one 2, while
    // output_channels=2 asks for stereo from mono. The pair is not checked here; WholeRender gets
    // both counts.
    const int outputChannels = outputChannelsWanted.value_or (audio.channels);

    render::RenderSettings renderSettings;
    auto initialState = stateFrom (state, "state");
    // Only the block is moved out, so initialState.origin can still be read on the next line.
    renderSettings.initialState = std::move (initialState.block);
    renderSettings.stateOrigin = initialState.origin;
    renderSettings.assignments = assignmentsFrom (settings);
    renderSettings.transport = transportFrom (transport);
    renderSettings.tailSeconds = tail;
    renderSettings.blockSize = blockSize;

    std::unique_ptr<WholeRender> job;
    {
        const py::gil_scoped_release released;
        job = std::make_unique<WholeRender> (sampleRate, audio.channels, outputChannels, renderSettings);
    }
    // Warnings come before the audio is processed: where Python's filters turn one into an error,
    // warnAll throws and no time is spent on the render.
    warnAll (job->getNotes());

    auto output = newAudio (job->outputFramesFor (audio.frames), outputChannels, audio.oneDimensional);
    const float* input = audio.samples.data();
    float* written = output.mutable_data();
    bool finished = false;
    {
        // Up to the end of this block the samples are reached through the two raw pointers, whose
        // memory audio and output keep alive. InterruptCheck takes the GIL back briefly by itself.
        const py::gil_scoped_release released;
        InterruptCheck interrupt;
        finished = job->run (input, audio.frames, written, std::ref (interrupt));
        job.reset();
    }
    // Thrown only once the GIL is held again, since error_already_set fetches the pending Python
    // exception that InterruptCheck left behind.
    if (! finished)
        throw py::error_already_set();
    return output;
}
} // namespace

void bindRender (py::module_& m)
{
    // None for output_channels arrives as an empty std::optional through pybind11/stl.h, whereas
    // settings and state stay Python objects because they accept several types.
    m.def ("render", &renderArray, py::arg ("audio"), py::arg ("sample_rate"), py::arg ("settings") = py::none(),
           py::kw_only(), py::arg ("state") = py::none(), py::arg ("transport") = "plain", py::arg ("tail") = 0.0,
           py::arg ("block_size") = 512, py::arg ("output_channels") = py::none(),
           R"(Render a whole signal through the processor, as sibilo-render renders a file.

Args:
    audio: float samples (float32 or float64, full scale 1.0) shaped (frames,)
        for mono or (frames, channels) for one or two channels.
    sample_rate: the signal's rate in Hz, 8000 to 384000; the plug-in runs at it.
    settings: parameter ID to value, applied in order after the state, as
        ``sibilo-render --set ID=VALUE`` applies them: numbers in the parameter's
        units, choices by index or text ("Fixed-seed pink", a unique first word
        such as "512" for "512 Fine"), switches as True/False, 0/1 or "on"/"off".
        A value between steps snaps to the nearest one with a warning.
    state: a saved state to start from: bytes (``Processor.state``), or the path
        of anything ``sibilo-render --state`` reads.
    transport: "plain" (the transport's position p carries input sample p, so
        "Fixed-seed pink" noise starts with the input) or "compensated" (as a
        latency-compensating host bounces: input read ahead by the latency).
    tail: seconds of the plug-in's tail to add after the input, 0 to 3600.
    block_size: the host block size, 1 to 65536; the output does not depend on it.
    output_channels: 1 or 2; by default as many as the input has. Mono input can
        give stereo output (what sibilo-render writes); stereo input gives only
        stereo, as the plug-in has no stereo-to-mono layout. Mono output is the
        plug-in's own: both channels summed at half level.

Returns:
    float32 samples, as long as the input plus the tail and aligned with it (the
    plug-in's latency is compensated), shaped as the input is for the same number
    of channels, else (frames, 2).

Fixed-seed pink and the periodic carriers give the same bytes as
``sibilo-render --float`` for the same input and settings; "Pink noise" draws new
noise every time. NaN and infinite input samples are read as 0, as the plug-in
reads them in a host. The GIL is released while the audio is processed, so
threads render at the same time on several cores.

Raises:
    TypeError: audio that is not floating-point, settings that are not a dict.
    ValueError: a bad shape, more than two channels, a sample rate, parameter,
        value, state, transport, tail or block size the renderer would refuse.)");
}
} // namespace sibilo::python
