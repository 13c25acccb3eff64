/*
 * Gives Python access to render records: reading one from disk, and rendering its input again with
 * its settings. A repeat render takes one of two paths: an input file goes through
 * renderFromRecord and is compared with the recorded output, while an array goes through
 * WholeRender and is not. Both paths fill a RecordRenderView, which Python sees as RecordRender.
 * Arguments become C++ values and results become Python objects while the GIL is held; the reading
 * and rendering between run with it released.
 */
#include "AudioArrays.h"
#include "Bindings.h"
#include "PythonArguments.h"
#include "RecordRender.h"
#include "WholeRender.h"

#include "render/RenderRecord.h"

#include <pybind11/stl.h>

#include <cmath>

namespace sibilo::python
{
namespace
{
std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

// A recorded value as Python shows it: whole numbers as int, so that a record's
// settings go back into render() as the renderer's --set reads them.
py::object plainNumber (double value)
{
    // For example 16.0 becomes 16, which settingText later writes as "16" and not "16.0", while
    // 0.5 stays a float. The size limit keeps the cast to long long in range: infinity equals its
    // own floor but fails the limit, and NaN fails the first test, so both leave as floats.
    if (value == std::floor (value) && std::abs (value) < 1.0e15)
        return py::int_ ((long long) value);
    return py::float_ (value);
}

// The outcome of render_from_record.
struct RecordRenderView
{
    // A Python object, so a view may only be made, copied or destroyed while the GIL is held.
    py::array_t<float> audio;
    double sampleRate = 0.0;
    std::string match;
    std::string message;
    std::optional<render::RenderRecord> record;
};

const char* matchName (render::RecordMatch match)
{
    // There is no default case, so compilers that check switches can point out an enumerator added
    // later; the return after the switch covers a value outside the enumerators.
    switch (match)
    {
        case render::RecordMatch::identical: return "identical";
        case render::RecordMatch::differsAsExpected: return "differs as expected";
        case render::RecordMatch::differs: return "differs";
        case render::RecordMatch::notCompared: return "not compared";
    }
    return "not compared";
}

render::RenderRecord readRecordFile (const py::object& path)
{
    // The path is resolved first because fileFrom calls into Python's os module. After the release
    // no Python object may be touched until the function is left. Leaving by an exception from
    // readRecord takes the GIL back too, before pybind11 translates it.
    const auto file = fileFrom (path, "record");
    const py::gil_scoped_release released;
    return render::readRecord (file);
}

py::array_t<float> framesFromBuffer (const juce::AudioBuffer<float>& buffer)
{
    auto audio = newAudio (buffer.getNumSamples(), buffer.getNumChannels(), false);
    // mutable_unchecked<2> checks once that the array has two dimensions and is writable, then
    // skips bounds checks per element; the loops stay inside because they use the counts the array
    // was made with. Sample i of channel ch goes to row i, column ch.
    auto view = audio.mutable_unchecked<2>();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            view (i, ch) = buffer.getSample (ch, i);
    return audio;
}

// An array rendered with a record's settings: nothing to hash, so nothing to compare.
RecordRenderView renderArrayWithRecord (const render::RenderRecord& recorded, const py::handle& audioObject,
                                        const juce::File& recordFile)
{
    const auto audio = audioFromPython (audioObject, "audio");
    // The saved state is the only source of parameter values here; no assignments are added on top
    // of it.
    render::RenderSettings settings;
    settings.initialState = recorded.state;
    settings.stateOrigin = "the state in \"" + recordFile.getFullPathName() + "\"";
    settings.blockSize = recorded.blockSize;
    settings.tailSeconds = recorded.tailSeconds;
    settings.transport = recorded.transport;

    std::unique_ptr<WholeRender> job;
    {
        const py::gil_scoped_release released;
        job = std::make_unique<WholeRender> (recorded.hostSampleRate, audio.channels,
                                             render::OfflineRenderer::outputChannels, settings);
    }
    RecordRenderView view;
    // The array gets its full length before the render, since run writes through a bare pointer
    // and cannot grow it.
    view.audio = newAudio (job->outputFramesFor (audio.frames), render::OfflineRenderer::outputChannels, false);
    view.sampleRate = recorded.hostSampleRate;
    view.match = matchName (render::RecordMatch::notCompared);
    view.message = "the input was given as an array, so the output is not compared with the recorded output";
    const float* input = audio.samples.data();
    float* written = view.audio.mutable_data();
    bool finished = false;
    {
        const py::gil_scoped_release released;
        InterruptCheck interrupt;
        // std::ref makes run ask this one object, so the time of its next signal check carries
        // over from block to block.
        finished = job->run (input, audio.frames, written, std::ref (interrupt));
        // The job is freed here, still without the GIL, and not at the end of the function, where
        // the GIL would be held for it.
        job.reset();
    }
    // False is taken to mean that InterruptCheck stopped the run with a Python exception pending,
    // such as KeyboardInterrupt. error_already_set picks that exception up, so no other Python
    // call should come in between.
    if (! finished)
        throw py::error_already_set();
    return view;
}

RecordRenderView renderRecord (const py::object& recordPath, const py::object& audio, const py::object& output,
                               bool checkInputHash)
{
    const auto recordFile = fileFrom (recordPath, "record");
    const auto os = py::module_::import ("os");
    // A text or os.PathLike object names a file; anything else but None is treated as samples.
    // os.PathLike accepts a class by its __fspath__ method, so pathlib paths count as well.
    const bool audioIsPath = py::isinstance<py::str> (audio) || py::isinstance (audio, os.attr ("PathLike"));
    if (! audio.is_none() && ! audioIsPath)
    {
        // Refused before the record is read or audio is processed, so a call with this mistake
        // does no work.
        if (! output.is_none())
            throw py::value_error ("output= goes with an input file; an array's render is only returned");
        const auto recorded = readRecordFile (recordPath);
        return renderArrayWithRecord (recorded, audio, recordFile);
    }

    // An empty juce::File stands for an argument left out; renderFromRecord tests the output for
    // it to decide whether to use a scratch folder.
    const auto input = audio.is_none() ? juce::File() : fileFrom (audio, "audio");
    const auto target = output.is_none() ? juce::File() : fileFrom (output, "output");
    // The list takes the place of a program's arguments and starts with the Python function's
    // name. Only paths that were given are added, so a call with neither has two items.
    juce::StringArray commandLine { "vestral_sibilo.render_from_record", recordFile.getFullPathName() };
    if (input != juce::File())
        commandLine.add (input.getFullPathName());
    if (target != juce::File())
        commandLine.add (target.getFullPathName());

    RecordRenderResult result;
    {
        const py::gil_scoped_release released;
        result = renderFromRecord (recordFile, input, target, checkInputHash, commandLine);
    }
    RecordRenderView view;
    view.audio = framesFromBuffer (result.audio);
    view.sampleRate = result.sampleRate;
    view.match = matchName (result.comparison.match);
    view.message = utf8 (result.comparison.message);
    view.record = result.record;
    return view;
}

py::dict parameterValues (const render::RenderRecord& record)
{
    py::dict values;
    // A dict keeps insertion order, and assignmentsFrom walks it in that order, so settings passed
    // back to render are applied in the record's order. Should an ID repeat, its last value wins.
    for (const auto& p : record.parameters)
        values[py::str (utf8 (p.id))] = plainNumber (p.value);
    return values;
}

py::dict parameterTexts (const render::RenderRecord& record)
{
    py::dict texts;
    for (const auto& p : record.parameters)
        texts[py::str (utf8 (p.id))] = utf8 (p.text);
    return texts;
}
} // namespace

void bindRecords (py::module_& m)
{
    using Record = render::RenderRecord;
    // Builds a getter for a juce::String field from a pointer to that member. The inner lambda
    // captures the pointer by value, so the getter stays valid after bindRecords has returned; a
    // field of another type needs a lambda of its own, as below.
    const auto text = [] (juce::String Record::*field) {
        return [field] (const Record& r) { return utf8 (r.*field); };
    };

    // Record is registered before RecordRender so that pybind11 already knows its Python name when
    // it writes the signature of RecordRender.record.
    py::class_<Record> (m, "Record",
                        R"(A record sibilo-render writes beside every output (NAME.json), as read_record reads it.

It says how the output was made and holds everything needed to make it again:
the saved state, the rates, latency, transport, block size and tail, the carrier
and whether it is reproducible, and the SHA-256 of input and output.)")
        .def_property_readonly ("version", text (&Record::version), "The renderer's version.")
        .def_property_readonly ("date", text (&Record::date), "When it was rendered (ISO 8601, UTC).")
        .def_property_readonly ("command_line",
                                [] (const Record& r) {
                                    // pybind11 turns the vector into a new Python list on each
                                    // read, so changing that list leaves the record as it was.
                                    std::vector<std::string> items;
                                    for (const auto& item : r.commandLine)
                                        items.push_back (utf8 (item));
                                    return items;
                                })
        .def_property_readonly ("working_folder", text (&Record::workingFolder))
        .def_property_readonly ("input_path", text (&Record::inputPath))
        .def_property_readonly ("input_sha256", text (&Record::inputSha256))
        .def_property_readonly ("input_channels", [] (const Record& r) { return r.inputChannels; })
        .def_property_readonly ("input_frames", [] (const Record& r) { return r.inputFrames; })
        .def_property_readonly (
            "input_damage",
            [] (const Record& r) -> std::optional<std::string> {
                if (r.inputDamage.isEmpty())
                    return std::nullopt;
                return utf8 (r.inputDamage);
            },
            "What was wrong with a damaged input rendered anyway; None for a whole one.")
        .def_property_readonly ("output_path", text (&Record::outputPath))
        .def_property_readonly ("output_sha256", text (&Record::outputSha256))
        .def_property_readonly ("output_frames", [] (const Record& r) { return r.outputFrames; })
        .def_property_readonly (
            "sample_format", [] (const Record& r) { return utf8 (render::sampleFormatName (r.sampleFormat)); },
            "\"24-bit\" or \"32-bit float\".")
        .def_property_readonly (
            "sample_rate", [] (const Record& r) { return r.hostSampleRate; },
            "The input's rate in Hz, at which the plug-in ran.")
        .def_property_readonly ("internal_sample_rate", [] (const Record& r) { return r.internalSampleRate; })
        .def_property_readonly (
            "latency", [] (const Record& r) { return r.latencySamples; }, "The latency compensated, in frames.")
        .def_property_readonly ("transport",
                                [] (const Record& r) { return utf8 (render::transportName (r.transport)); })
        .def_property_readonly ("block_size", [] (const Record& r) { return r.blockSize; })
        .def_property_readonly (
            "tail", [] (const Record& r) { return r.tailSeconds; }, "Seconds of tail added.")
        .def_property_readonly ("allow_damaged", [] (const Record& r) { return r.allowDamaged; })
        .def_property_readonly ("carrier", text (&Record::carrierName), "The carrier's name.")
        .def_property_readonly (
            "reproducible", [] (const Record& r) { return r.reproducible; },
            "Whether the same input and settings give the same bytes.")
        .def_property_readonly ("settings", &parameterValues,
                                "Every parameter's plain value by ID, as render(settings=...) takes them.")
        .def_property_readonly ("parameter_texts", &parameterTexts, "The text a host shows for each parameter.")
        .def_property_readonly (
            "state",
            [] (const Record& r) {
                // The length is passed explicitly because a binary state may contain zero bytes,
                // which would end a C string early. py::bytes copies the data, so the result does
                // not depend on the record staying alive.
                return py::bytes (static_cast<const char*> (r.state.getData()), r.state.getSize());
            },
            "The saved state (without the interface language), as render(state=...) takes it.")
        .def ("__repr__", [] (const Record& r) {
            return "<Record of \"" + utf8 (r.outputPath) + "\": " + utf8 (r.carrierName) + ", "
                   + std::to_string (r.hostSampleRate) + " Hz>";
        });

    // No constructor is bound, so Python gets one of these from render_from_record. Reading audio
    // hands out the same array object each time, not a copy, so changes made to it in place are
    // seen by later reads.
    py::class_<RecordRenderView> (m, "RecordRender",
                                  R"(What render_from_record made, and how it compares with the record.

Attributes:
    audio: the output as written (the record's sample format), float32 (frames, 2).
    sample_rate: its rate in Hz.
    match: "identical" (byte for byte the recorded output), "differs as expected"
        (the carrier draws new noise on every run), "differs" (although the
        carrier is reproducible: what sibilo-render exits with status 3 for), or
        "not compared" (another input was rendered).
    message: the renderer's own words for it.
    record: the record of this render (None for an array).)")
        .def_readonly ("audio", &RecordRenderView::audio)
        .def_readonly ("sample_rate", &RecordRenderView::sampleRate)
        .def_readonly ("match", &RecordRenderView::match)
        .def_readonly ("message", &RecordRenderView::message)
        .def_readonly ("record", &RecordRenderView::record)
        .def ("__repr__",
              [] (const RecordRenderView& v) { return "<RecordRender " + v.match + ": " + v.message + ">"; });

    // No call guard releases the GIL here, because readRecordFile first needs it to resolve the
    // path and then releases it itself.
    m.def ("read_record", &readRecordFile, py::arg ("path"),
           R"(Read a record sibilo-render wrote beside an output (NAME.json).

Raises ValueError, naming the field, for a file that is missing, not JSON, or
not a whole record of a format this version reads.)");

    m.def ("render_from_record", &renderRecord, py::arg ("record"), py::arg ("audio") = py::none(), py::kw_only(),
           py::arg ("output") = py::none(), py::arg ("check_input_hash") = true,
           R"(Render a record's input again with its settings, as ``sibilo-render --from-record``.

Args:
    record: the path of the record (NAME.json).
    audio: None for the recorded input (its path taken from the record's folder
        when relative); the path of the input file where it has moved; or a float
        array rendered at the recorded sample rate (then nothing is compared).
    output: where to write the output and its record; by default a temporary
        file of the recorded output's format, removed afterwards.
    check_input_hash: refuse an input file whose SHA-256 is not the recorded
        input's (False renders it anyway, as --ignore-input-hash does).

Returns:
    A RecordRender: the output, and whether it is byte for byte the recorded one.

Raises:
    ValueError: a broken record, a missing input, or another input than the
        recorded one while check_input_hash is on.)");
}
} // namespace sibilo::python
