"""render(): the same bytes as sibilo-render --float, shaped as the input is."""

import numpy as np
import pytest

import vestral_sibilo as vs
from conftest import busy_signal, same_bytes

FIXED = {"carrier": "Fixed-seed pink"}

# (id, channels, rate, settings, transport, tail)
CASES = [
    ("filter bank, mono", 1, 48000, {**FIXED, "bands": 16}, "plain", 0.0),
    ("spectral, stereo", 2, 48000, {**FIXED, "mode": "Spectral (FFT)", "fftFrame": "512"}, "plain", 0.0),
    ("internal rate", 1, 44100, {**FIXED, "sampleRate": 16000, "bands": 8}, "plain", 0.0),
    ("spectral, compensated, tail", 2, 48000, {**FIXED, "mode": 1, "fftFrame": 3, "gain": -6.0},
     "compensated", 0.3),
]


@pytest.mark.parametrize("channels, rate, settings, transport, tail", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_render_gives_the_bytes_sibilo_render_writes(renderer_output, channels, rate, settings, transport, tail):
    audio = busy_signal(rate // 2, channels, rate)
    written = renderer_output(audio, rate, settings, "--transport", transport, "--tail", tail)

    rendered = vs.render(audio, rate, settings, transport=transport, tail=tail, output_channels=2)
    assert rendered.shape == (len(audio) + round(tail * rate), 2)
    assert same_bytes(rendered, written)

    # Without output_channels the output has the input's channels; mono is the
    # plug-in's own mono layout, both channels summed at half level.
    own_shape = vs.render(audio, rate, settings, transport=transport, tail=tail)
    expected = written if channels == 2 else (written[:, 0] + written[:, 1]) / np.float32(2)
    assert same_bytes(own_shape, expected)


def test_any_float_array_layout_gives_the_same_output():
    audio = busy_signal(24000, 2)
    settings = {"carrier": "Sawtooth", "bands": 12}
    reference = vs.render(audio, 48000, settings)
    for variant in (np.asfortranarray(audio), audio.astype(np.float64), audio.tolist()):
        assert same_bytes(vs.render(variant, 48000, settings), reference)

    strided = np.repeat(audio, 2, axis=0)[::2]
    assert not strided.flags.c_contiguous
    assert same_bytes(vs.render(strided, 48000, settings), reference)

    column = audio[:, :1]  # (frames, 1) stays two-dimensional
    assert vs.render(column, 48000, settings).shape == (24000, 1)


def test_non_finite_samples_are_read_as_zero():
    audio = busy_signal(24000)
    damaged = audio.copy()
    damaged[[10, 5000, 12000]] = [np.nan, np.inf, -np.inf]
    zeroed = audio.copy()
    zeroed[[10, 5000, 12000]] = 0.0
    settings = {"carrier": "Fixed-seed pink"}
    assert same_bytes(vs.render(damaged, 48000, settings), vs.render(zeroed, 48000, settings))


def test_a_value_between_steps_snaps_with_a_warning():
    with pytest.warns(UserWarning, match=r"gain set to -6\.0, its nearest step"):
        snapped = vs.render(busy_signal(4800), 48000, {"gain": -6.04, "carrier": 1})
    assert same_bytes(snapped, vs.render(busy_signal(4800), 48000, {"gain": -6.0, "carrier": 1}))


def test_an_empty_signal_gives_only_the_tail():
    assert vs.render(np.zeros(0, np.float32), 48000).shape == (0,)
    assert vs.render(np.zeros((0, 2), np.float32), 48000, tail=0.01).shape == (480, 2)
