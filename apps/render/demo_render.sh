#!/usr/bin/env bash
# Speaks a sentence with espeak-ng, renders it through sibilo-render with the default
# pink-noise carrier and with sine carriers, draws the spectrograms of both, and says
# where everything is.
# Usage: demo_render.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUTPUT_DIR" >&2
  exit 2
fi
build_dir=$1
out_dir=$2

render="$build_dir/bin/sibilo-render"
[ -x "$render" ] || { echo "$render not found: build the sibilo-render target first" >&2; exit 1; }
command -v espeak-ng > /dev/null || { echo "espeak-ng not found (Debian package espeak-ng)" >&2; exit 1; }

mkdir -p "$out_dir"
speech="$out_dir/speech.wav"
pink="$out_dir/speech-pink-noise.wav"
sine="$out_dir/speech-sine.wav"

espeak-ng -w "$speech" "Every sound you hear is noise, shaped by a voice."
"$render" "$speech" "$pink" --spectrogram "${pink%.wav}.png"
"$render" "$speech" "$sine" --set carrier=Sine --spectrogram "${sine%.wav}.png"

echo
echo "input (espeak-ng):         $speech"
echo "vocoded, pink noise:       $pink"
echo "vocoded, sine carriers:    $sine"
echo "spectrograms:              ${pink%.wav}.png"
echo "                           ${sine%.wav}.png"
