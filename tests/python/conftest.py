"""Shared helpers of the module's tests: test signals, and sibilo-render run as a program."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
import soundfile

RENDER_EXE = os.environ.get("SIBILO_RENDER_EXE", "sibilo-render")


def busy_signal(frames, channels=1, rate=48000, seed=7):
    """Tones gliding like a voice, with noise bursts, about -12 dBFS; each channel its own."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / rate
    columns = []
    for ch in range(channels):
        f0 = 110 + 40 * ch + 30 * np.sin(2 * np.pi * 1.3 * t)
        phase = 2 * np.pi * np.cumsum(f0) / rate
        voiced = sum(np.sin(k * phase) / k for k in range(1, 12))
        bursts = rng.standard_normal(frames) * (np.sin(2 * np.pi * 3 * t + ch) > 0.6)
        columns.append(0.12 * voiced + 0.05 * bursts)
    audio = np.stack(columns, axis=1).astype(np.float32)
    return audio[:, 0].copy() if channels == 1 else audio


def run_renderer(*arguments, check=True):
    """sibilo-render with the arguments; its exit status and what it printed."""
    run = subprocess.run([RENDER_EXE, *map(str, arguments)], capture_output=True, text=True, timeout=300)
    if check and run.returncode != 0:
        pytest.fail(f"sibilo-render {' '.join(map(str, arguments))} exited {run.returncode}:\n{run.stderr}")
    return run


def set_arguments(settings):
    """A settings dict as sibilo-render's --set options."""
    arguments = []
    for key, value in settings.items():
        arguments += ["--set", f"{key}={value}"]
    return arguments


def write_float_wav(path, audio, rate):
    soundfile.write(str(path), audio, rate, subtype="FLOAT")


def read_float(path):
    samples, _ = soundfile.read(str(path), dtype="float32", always_2d=True)
    return samples


def same_bytes(a, b):
    """Equal bit for bit (so -0.0 and 0.0 differ, as they do in a file)."""
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


@pytest.fixture
def renderer_output(tmp_path):
    """Renders an array through sibilo-render --float and returns its output samples."""

    def render_with_program(audio, rate, settings, *extra):
        source, target = tmp_path / "in.wav", tmp_path / "out.wav"
        write_float_wav(source, audio, rate)
        run_renderer(source, target, "--float", "--no-record", "-q", *set_arguments(settings), *extra)
        return read_float(target)

    return render_with_program


@pytest.fixture(scope="session")
def build_dir():
    return Path(os.environ["SIBILO_BUILD_DIR"]) if "SIBILO_BUILD_DIR" in os.environ else None
