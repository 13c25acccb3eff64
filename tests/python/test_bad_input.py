"""Every kind of bad input is a Python exception that says what is wrong."""

import numpy as np
import pytest

import vestral_sibilo as vs

MONO = np.zeros(4800, np.float32)
STEREO = np.zeros((4800, 2), np.float32)

# (id, call, exception, words the message must hold)
CASES = [
    ("int16 samples", lambda: vs.render(np.zeros(480, np.int16), 48000), TypeError, "scale integer samples first"),
    ("complex samples", lambda: vs.render(np.zeros(480, complex), 48000), TypeError, "floating-point samples"),
    ("text", lambda: vs.render("speech.wav", 48000), TypeError, "floating-point samples"),
    ("None", lambda: vs.render(None, 48000), TypeError, "not None"),
    ("three channels", lambda: vs.render(np.zeros((480, 3), np.float32), 48000), ValueError,
     "has 3 channels; the plug-in takes mono or stereo"),
    ("channels first", lambda: vs.render(np.zeros((2, 480), np.float32), 48000), ValueError, "audio.T"),
    ("three dimensions", lambda: vs.render(np.zeros((4, 4, 2), np.float32), 48000), ValueError,
     "not (4, 4, 2)"),
    ("rate too low", lambda: vs.render(MONO, 4000), ValueError, "runs at 8000 to 384000 Hz"),
    ("rate not a number", lambda: vs.render(MONO, float("nan")), ValueError, "runs at 8000 to 384000 Hz"),
    ("unknown ID", lambda: vs.render(MONO, 48000, {"BANDS": 8}), ValueError, 'did you mean "bands"?'),
    ("out of range", lambda: vs.render(MONO, 48000, {"bands": 500}), ValueError, "500 is out of range"),
    ("not a whole number", lambda: vs.render(MONO, 48000, {"bands": 8.5}), ValueError, "not a whole number"),
    ("no such choice", lambda: vs.render(MONO, 48000, {"carrier": "Plaid"}), ValueError,
     '"Plaid" is not one of its choices'),
    ("non-finite value", lambda: vs.render(MONO, 48000, {"gain": float("inf")}), ValueError, "is not a number"),
    ("value of no kind", lambda: vs.render(MONO, 48000, {"bands": [8]}), TypeError,
     "settings['bands'] must be a number or a text"),
    ("settings not a dict", lambda: vs.render(MONO, 48000, [("bands", 8)]), TypeError, "must be a dict"),
    ("broken state", lambda: vs.render(MONO, 48000, state=b"not a state"), ValueError,
     "is not a saved Vestral Sibilo state"),
    ("missing state file", lambda: vs.render(MONO, 48000, state="/nonexistent/x.state"), ValueError,
     "/nonexistent/x.state"),
    ("unknown transport", lambda: vs.render(MONO, 48000, transport="sideways"), ValueError,
     'takes "plain" or "compensated"'),
    ("negative tail", lambda: vs.render(MONO, 48000, tail=-1), ValueError, "tail takes seconds from 0"),
    ("block of 0", lambda: vs.render(MONO, 48000, block_size=0), ValueError, "block size must be 1 to 65536"),
    ("stereo to mono", lambda: vs.render(STEREO, 48000, output_channels=1), ValueError, "no stereo-to-mono"),
    ("three outputs", lambda: vs.render(MONO, 48000, output_channels=3), ValueError, "not 3 channels"),
    ("processor rate", lambda: vs.Processor(1000), ValueError, "runs at 8000 to 384000 Hz"),
    ("processor block", lambda: vs.Processor(48000, max_block=0), ValueError, "block size must be 1 to 65536"),
    ("processor ID", lambda: vs.Processor(48000).set("carier", 8), ValueError, "unknown parameter ID"),
    ("processor state", lambda: vs.Processor(48000).load_state(b"\x00" * 64), ValueError,
     "is not a saved Vestral Sibilo state"),
    ("processor samples", lambda: vs.Processor(48000).process(np.zeros(64, np.int32)), TypeError,
     "floating-point samples"),
    ("missing record", lambda: vs.read_record("/nonexistent/out.wav.json"), ValueError, "does not exist"),
]


@pytest.mark.parametrize("call, exception, words", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_bad_input_raises_a_clear_exception(call, exception, words):
    with pytest.raises(exception) as raised:
        call()
    assert words in str(raised.value)


@pytest.mark.parametrize("content, words", [
    ("{not json", "is not JSON"),
    ('{"kind": "sibilo-render record", "format": 1}', 'has no "version"'),
    ('{"kind": "a shopping list"}', "is not a sibilo-render record"),
], ids=["not JSON", "a field missing", "another kind"])
def test_a_broken_record_is_refused_by_name(tmp_path, content, words):
    record = tmp_path / "out.wav.json"
    record.write_text(content)
    with pytest.raises(ValueError, match=words):
        vs.read_record(record)
    with pytest.raises(ValueError, match=words):
        vs.render_from_record(record)
