"""pip installs the module offline into a virtual environment, with the system's setuptools."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2] / "python"


def test_pip_installs_it_offline_into_a_venv(tmp_path, build_dir):
    if build_dir is None:
        pytest.skip("needs SIBILO_BUILD_DIR, the build the module comes from")
    # A copy of python/ on its own: pip builds in place, and the build it uses is given.
    package = tmp_path / "package"
    shutil.copytree(SOURCE, package, ignore=shutil.ignore_patterns("build", "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)

    env = dict(os.environ, SIBILO_BUILD_DIR=str(build_dir), PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    env.pop("PYTHONPATH", None)
    pip = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", str(package)],
                         capture_output=True, text=True, env=env, timeout=600)
    assert pip.returncode == 0, pip.stdout + pip.stderr

    check = subprocess.run(
        [str(venv / "bin" / "python"), "-c",
         "import vestral_sibilo as vs, numpy as np, pathlib;"
         "print(pathlib.Path(vs.__file__).parent.parent);"
         "print(vs.__version__, len(vs.parameters()), vs.render(np.zeros(480, np.float32), 48000).shape)"],
        capture_output=True, text=True, env=env, cwd=tmp_path, timeout=120)
    assert check.returncode == 0, check.stderr
    where, what = check.stdout.splitlines()
    assert Path(where).is_relative_to(venv), where
    assert what.endswith(" 145 (480,)"), what
    installed = Path(where) / "vestral_sibilo"
    assert (installed / "__init__.pyi").exists() and (installed / "py.typed").exists()
