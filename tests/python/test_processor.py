"""Processor: streaming equals the whole-array render; states go round."""

import numpy as np
import pytest

import vestral_sibilo as vs
from conftest import busy_signal, run_renderer, same_bytes

UNEVEN_BLOCKS = [1, 7, 300, 4096, 5000, 64, 999, 2]


def stream(processor, audio):
    """The signal and `latency` frames of silence in uneven blocks, the latency dropped."""
    latency = processor.latency
    padded = np.concatenate([audio, np.zeros((latency,) + audio.shape[1:], np.float32)])
    outputs, start, i = [], 0, 0
    while start < len(padded):
        block = padded[start:start + UNEVEN_BLOCKS[i % len(UNEVEN_BLOCKS)]]
        outputs.append(processor.process(block))
        start += len(block)
        i += 1
    return np.concatenate(outputs)[latency:]


# (id, channels, settings): latency from the spectral analysis, and from the converters.
STREAMS = [
    ("spectral stereo", 2, {"carrier": "Fixed-seed pink", "mode": 1, "fftFrame": "1024", "bands": 24}),
    ("internal rate mono", 1, {"carrier": "Triangle", "sampleRate": 11025, "bands": 10}),
]


@pytest.mark.parametrize("channels, settings", [s[1:] for s in STREAMS], ids=[s[0] for s in STREAMS])
def test_streaming_in_uneven_blocks_equals_the_whole_render(channels, settings):
    audio = busy_signal(30000, channels)
    whole = vs.render(audio, 48000, settings)

    with vs.Processor(48000, max_block=4096) as processor:
        for key, value in settings.items():
            processor.set(key, value)
        assert processor.latency > 0
        assert same_bytes(stream(processor, audio), whole)

        # reset() starts over as a new processor would.
        processor.reset()
        assert same_bytes(stream(processor, audio), whole)


def test_the_first_block_decides_the_channels_until_reset():
    processor = vs.Processor(48000)
    assert processor.process(np.zeros(16, np.float32)).shape == (16,)
    with pytest.raises(ValueError, match="this stream has 1 input channel, the block 2; reset"):
        processor.process(np.zeros((16, 2), np.float32))
    processor.reset()
    assert processor.process(np.zeros((16, 2), np.float32)).shape == (16, 2)

    mono_to_stereo = vs.Processor(48000, output_channels=2)
    assert mono_to_stereo.process(np.zeros(16, np.float32)).shape == (16, 2)


def test_state_round_trip_through_bytes_files_and_the_renderer(tmp_path):
    settings = {"bands": 40, "carrier": "Square", "gain": -4.5, "bandGain3": -12.0, "mode": "Spectral"}
    processor = vs.Processor(44100)
    for key, value in settings.items():
        processor.set(key, value)

    # The same bytes as the renderer's --save-state for the same settings.
    saved = tmp_path / "renderer.state"
    run_renderer(*sum((["--set", f"{k}={v}"] for k, v in settings.items()), []), "--save-state", saved, "-q")
    assert processor.state == saved.read_bytes()

    # Loaded into a fresh processor, it saves again byte for byte.
    other = vs.Processor(48000)
    other.load_state(processor.state)
    assert other.state == processor.state

    # A state given to render, as bytes or as a file, sets what the settings set.
    processor.save_state(tmp_path / "python.state")
    assert (tmp_path / "python.state").read_bytes() == processor.state
    audio = busy_signal(9000)
    reference = vs.render(audio, 44100, settings)
    assert same_bytes(vs.render(audio, 44100, state=processor.state), reference)
    assert same_bytes(vs.render(audio, 44100, state=tmp_path / "python.state"), reference)
    assert same_bytes(vs.render(audio, 44100, state=str(saved)), reference)


def test_a_closed_processor_refuses_work():
    with vs.Processor(48000) as processor:
        processor.process(np.zeros(8, np.float32))
    for use in (lambda: processor.process(np.zeros(8, np.float32)), lambda: processor.set("bands", 8),
                lambda: processor.latency, lambda: processor.state):
        with pytest.raises(ValueError, match="the Processor is closed"):
            use()
