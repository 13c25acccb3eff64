#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: apt-get skips what is already there. Runs as root or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config git clang-format patch
  # the framework, its plug-in SDKs and the libraries it links
  juce-modules-source lv2-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
  libcurl4-gnutls-dev libgtk-3-dev libjack-jackd2-dev
  libflac-dev libvorbis-dev libogg-dev
  # tests
  googletest libgtest-dev clang libclang-rt-14-dev libtsan2
  xvfb xauth
  # the editor's faces: a Helvetica-metric Latin face and a CJK face JUCE 7 can load
  # (it reads no .ttc collections, which is how fonts-noto-cjk ships)
  fonts-liberation2 fonts-droid-fallback fonts-noto-cjk
  lilv-utils sordi
  # install rules and the Debian package
  help2man dpkg-dev lintian fakeroot
  # demo
  espeak-ng
  # the Python module and its tests; pip installs it offline with Debian's setuptools
  python3-dev pybind11-dev python3-numpy python3-pytest python3-soundfile
  python3-setuptools python3-wheel python3-pip python3-venv
)

# `setup.sh --hosts` adds the real hosts the README's notes for hosts were tried in
# (no test needs them): jalv, JACK, Ardour and Audacity.
if [ "${1:-}" = --hosts ]; then
  packages+=(jalv jackd2 ardour audacity)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
