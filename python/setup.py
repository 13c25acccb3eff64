"""Builds vestral_sibilo's extension through the project's own CMake build.

pip install --no-build-isolation ./python

configures the project (the plug-in's shared code, the renderer's parts and this
module; no tests) in a folder of pip's build and builds only the module. With
SIBILO_BUILD_DIR naming a folder the project was already built in, it builds the
module there instead (seconds, when that build is current).
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
TARGET = "sibilo_python"


def project_version():
    """The version CMake's project() declares, from the sources or the build's cache."""
    sources = ROOT / "CMakeLists.txt"
    if sources.exists():
        found = re.search(r"project\(\s*VestralSibilo\s+VERSION\s+([0-9.]+)", sources.read_text())
        if found:
            return found.group(1)
    build = os.environ.get("SIBILO_BUILD_DIR")
    if build and (Path(build) / "CMakeCache.txt").exists():
        found = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", (Path(build) / "CMakeCache.txt").read_text(), re.M)
        if found:
            return found.group(1)
    sys.exit("setup.py: cannot tell the version: run it from the project's python/ folder, "
             "or set SIBILO_BUILD_DIR to a configured build")


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        existing = os.environ.get("SIBILO_BUILD_DIR")
        if existing:
            build_dir = Path(existing).resolve()
            if not (build_dir / "CMakeCache.txt").exists():
                sys.exit(f"setup.py: SIBILO_BUILD_DIR={existing} holds no configured build")
        else:
            if not (ROOT / "CMakeLists.txt").exists():
                sys.exit("setup.py: the project's sources are not beside python/; "
                         "set SIBILO_BUILD_DIR to a configured build instead")
            build_dir = Path(self.build_temp).resolve() / "cmake"
            subprocess.check_call([
                "cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja",
                "-DCMAKE_BUILD_TYPE=Release", "-DSIBILO_BUILD_TESTS=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ])
        subprocess.check_call(["cmake", "--build", str(build_dir), "--target", TARGET,
                               "-j", str(os.cpu_count() or 1)])

        # The extension's file name carries the interpreter's ABI tag; a build made for
        # another Python has none of this name.
        built = build_dir / "python" / "vestral_sibilo" / Path(self.get_ext_filename(ext.name)).name
        if not built.exists():
            sys.exit(f"setup.py: {built} was not built; was {build_dir} configured for this Python "
                     f"({sys.version.split()[0]})? Reconfigure it with -DPython3_EXECUTABLE={sys.executable}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    ext_modules=[Extension("vestral_sibilo._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
