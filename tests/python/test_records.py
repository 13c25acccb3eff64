"""read_record and render_from_record answer as sibilo-render --from-record does."""

import json
import shutil

import numpy as np
import pytest

import vestral_sibilo as vs
from conftest import busy_signal, read_float, run_renderer, same_bytes, set_arguments, write_float_wav


@pytest.fixture
def recorded(tmp_path):
    """An input rendered by sibilo-render with its record: (input, output, record)."""

    def make(settings, name="out.wav"):
        source = tmp_path / "speech.wav"
        if not source.exists():
            write_float_wav(source, busy_signal(12000, 1, 32000), 32000)
        output = tmp_path / name
        run_renderer(source, output, "-q", *set_arguments(settings))
        return source, output, tmp_path / (name + ".json")

    return make


def test_a_record_reads_as_the_renderer_wrote_it(recorded):
    source, output, record_file = recorded({"carrier": "Fixed-seed pink", "bands": 16, "gain": -6})
    record = vs.read_record(record_file)
    written = json.loads(record_file.read_text())

    assert (record.input_path, record.output_path) == (str(source), str(output))
    assert (record.input_sha256, record.output_sha256) == (written["input"]["sha256"], written["output"]["sha256"])
    assert (record.sample_rate, record.sample_format, record.transport) == (32000, "24-bit", "plain")
    assert (record.carrier, record.reproducible) == ("Fixed-seed pink", True)
    assert (record.settings["bands"], record.settings["gain"], record.settings["carrier"]) == (16, -6, 1)
    assert record.parameter_texts["carrier"] == "Fixed-seed pink"

    # Its settings and its state each render what the renderer rendered (24-bit apart).
    audio = read_float(source)[:, 0]
    from_state = vs.render(audio, 32000, state=record.state, output_channels=2)
    assert same_bytes(vs.render(audio, 32000, record.settings, output_channels=2), from_state)
    assert np.max(np.abs(from_state - read_float(output))) < 2.0 ** -23


def test_render_from_record_answers_as_the_renderer(recorded, tmp_path):
    source, output, record_file = recorded({"carrier": "Sine", "bands": 8})

    again = vs.render_from_record(record_file)
    assert again.match == "identical", again.message
    assert same_bytes(again.audio, read_float(output))
    assert again.message == run_renderer("--from-record", record_file, tmp_path / "cli.wav", "-q").stderr.strip()

    # The input moved: refused until it is given, then identical again.
    moved = tmp_path / "moved.wav"
    shutil.move(source, moved)
    with pytest.raises(ValueError, match="is not there"):
        vs.render_from_record(record_file)
    kept = tmp_path / "kept.wav"
    assert vs.render_from_record(record_file, moved, output=kept).match == "identical"
    assert vs.read_record(tmp_path / "kept.wav.json").input_path == str(moved)

    # Another input: refused, or rendered and not compared.
    other = tmp_path / "other.wav"
    write_float_wav(other, busy_signal(12000, 1, 32000, seed=99), 32000)
    with pytest.raises(ValueError, match="is not the file the record was made from"):
        vs.render_from_record(record_file, other)
    assert vs.render_from_record(record_file, other, check_input_hash=False).match == "not compared"
    as_array = vs.render_from_record(record_file, busy_signal(12000, 1, 32000, seed=99))
    assert as_array.match == "not compared" and as_array.record is None

    # A record whose output cannot be made again: differs, and says so.
    tampered = json.loads(record_file.read_text())
    tampered["output"]["sha256"] = "0" * 64
    record_file.write_text(json.dumps(tampered))
    differing = vs.render_from_record(record_file, moved)
    assert differing.match == "differs" and "DIFFERS" in differing.message


def test_pink_noise_differs_as_it_must(recorded):
    _, _, record_file = recorded({"carrier": "Pink noise"}, name="pink.wav")
    again = vs.render_from_record(record_file)
    assert again.match == "differs as expected"
    assert 'the carrier "Pink noise" draws new noise on every run' in again.message
