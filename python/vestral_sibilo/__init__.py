"""Vestral Sibilo, the noise vocoder, for Python.

The plug-in's own processor, the code sibilo-render runs: the same input and
settings give the same bytes (for "Fixed-seed pink" and the periodic carriers).

    import numpy as np
    import vestral_sibilo as vs

    speech = np.zeros(48000, dtype=np.float32)          # (frames,) or (frames, 2)
    vocoded = vs.render(speech, 48000, {"bands": 16, "carrier": "Fixed-seed pink"})

render() takes a whole signal; Processor streams it block by block;
parameters() lists every setting; read_record() and render_from_record() read
the records sibilo-render writes beside its outputs and make them again.
Renders release the GIL, so a ThreadPoolExecutor uses several cores.
"""

from ._core import (
    Parameter,
    Processor,
    Record,
    RecordRender,
    __version__,
    parameters,
    read_record,
    render,
    render_from_record,
)

__all__ = [
    "Parameter",
    "Processor",
    "Record",
    "RecordRender",
    "parameters",
    "read_record",
    "render",
    "render_from_record",
]
