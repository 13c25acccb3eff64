"""Renders on several threads at once give the bytes they give one after the other."""

import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import vestral_sibilo as vs
from conftest import busy_signal, same_bytes

JOBS = [
    {"carrier": "Fixed-seed pink", "bands": 64},
    {"carrier": "Fixed-seed pink", "mode": "Spectral", "fftFrame": "2048"},
    {"carrier": "Sine", "sampleRate": 12000},
    {"carrier": "Half sine (DC-free)", "bands": 128, "bitDepth": 8},
]


def stream_whole(settings, audio):
    with vs.Processor(48000, max_block=1000) as processor:
        for key, value in settings.items():
            processor.set(key, value)
        return processor.process(audio)


def test_two_threads_render_what_one_renders_in_turn():
    audio = busy_signal(48000, 2)
    work = [(vs.render, settings) for settings in JOBS] + [(stream_whole, JOBS[1]), (stream_whole, JOBS[3])]

    def run(job):
        call, settings = job
        return call(audio, 48000, settings) if call is vs.render else call(settings, audio)

    in_turn = [run(job) for job in work]
    with ThreadPoolExecutor(max_workers=2) as pool:
        at_once = list(pool.map(run, work))
    for single, concurrent in zip(in_turn, at_once):
        assert same_bytes(single, concurrent)


def test_the_interpreter_runs_while_a_render_works():
    # The render reads the caller's float32 array in place, block by block. This thread
    # silences the array a moment after the render started: with the GIL released it
    # gets to do so while the render is under way, and the output is the signal's
    # start followed by silence; were the GIL held, it could only do so afterwards.
    audio = busy_signal(48000 * 20)
    settings = {"bands": 128, "carrier": "Fixed-seed pink"}
    whole = vs.render(audio, 48000, settings)
    started = threading.Event()

    def long_render():
        started.set()
        return vs.render(audio, 48000, settings)

    with ThreadPoolExecutor(max_workers=1) as pool:
        future = pool.submit(long_render)
        started.wait()
        time.sleep(0.2)
        audio[:] = 0.0
        cut = future.result()
    assert not same_bytes(cut, whole), "the render was over before this thread could run"
    assert np.any(cut != 0.0)


def test_a_module_imported_on_a_worker_thread_renders_on_others():
    # A fresh interpreter, so that the framework starts on the thread that imports.
    script = """
import threading
import time
from concurrent.futures import ThreadPoolExecutor
import numpy as np
box = {}
t = threading.Thread(target=lambda: box.update(vs=__import__("vestral_sibilo")))
t.start(); t.join()
vs = box["vs"]
x = (np.sin(np.arange(24000) * 0.05) * 0.3).astype(np.float32)
jobs = [{"carrier": 1, "bands": b} for b in (4, 8, 16, 32)]
alone = [vs.render(x, 48000, j).tobytes() for j in jobs]
with ThreadPoolExecutor(2) as pool:
    together = [a.tobytes() for a in pool.map(lambda j: vs.render(x, 48000, j), jobs)]
print("same" if alone == together else "different")
"""
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "same"
