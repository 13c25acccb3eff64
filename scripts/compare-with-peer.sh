#!/usr/bin/env bash
# A benchmark, not a test: CPU time of the same 60-second 48 kHz stereo input through
# a peer vocoder (Debian's Calf Vocoder at 32 bands, its default order, in lv2file with
# 256-frame blocks, the host's own overhead measured with a trivial plug-in and taken
# off) and through ours at 128 bands (sibilo-render with the default pink noise and with
# the "Sine" and "Half sine (DC-free)" carriers, and our LV2 in the tests' lilv host).
# Installs calf-plugins, lv2file and bc when they are missing. Needs a built tree.
set -euo pipefail
export LC_NUMERIC=C # the ratios are printed with a decimal point
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"
seconds="${1:-60}"

missing=()
for p in calf-plugins lv2file bc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" > /dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/bin/sibilo-bench" --seconds "$seconds" --write-signal "$work/input.wav"

# User plus system CPU seconds of a command.
cpu() {
  local TIMEFORMAT='%U %S'
  { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{printf "%.2f", $1 + $2}'
}

calf=http://calf.sourceforge.net/plugins
connect=(-c 1:in_l -c 2:in_r -c 1:sidechain -c 2:sidechain2)
baseline=$(cpu lv2file -b 256 -i "$work/input.wav" -o "$work/base.wav" -c 1:in_l -c 2:in_r "$calf/CompensationDelay")
peer=$(cpu lv2file -b 256 -i "$work/input.wav" -o "$work/peer.wav" "${connect[@]}" -p bands:3 "$calf/Vocoder")
ours=$(cpu "$build_dir/bin/sibilo-render" "$work/input.wav" "$work/ours.wav" --set bands=128 --block 256 -q)
sine=$(cpu "$build_dir/bin/sibilo-render" "$work/input.wav" "$work/sine.wav" --set bands=128 --set carrier=Sine \
  --block 256 -q)
halfSine=$(cpu "$build_dir/bin/sibilo-render" "$work/input.wav" "$work/half-sine.wav" --set bands=128 \
  --set "carrier=Half sine (DC-free)" --block 256 -q)
lilv=$(LV2_PATH="$build_dir/VestralSibilo_artefacts/Release/LV2" \
  cpu "$build_dir/tests/render/sibilo_lv2_offline_host" https://plugins.vestral-labs.org/sibilo \
      "$work/input.wav" "$work/lilv.wav" --block 256 --set bands=128)

peerNet=$(echo "scale=2; $peer - $baseline" | bc)
printf 'CPU seconds for %s s of 48 kHz stereo (one thread each):\n' "$seconds"
printf '  lv2file host alone (trivial plug-in)        %6s\n' "$baseline"
printf '  Calf Vocoder, 32 bands, in lv2file           %6s  (%s without the host)\n' "$peer" "$peerNet"
printf '  Vestral Sibilo, 128 bands, sibilo-render     %6s\n' "$ours"
printf '    ... with the "Sine" carrier                %6s\n' "$sine"
printf '    ... with the "Half sine (DC-free)" carrier %6s\n' "$halfSine"
printf '  Vestral Sibilo, 128 bands, LV2 in lilv host  %6s\n' "$lilv"
printf '  ratio ours (render) / peer without host      %6.2f\n' "$(echo "scale=3; $ours / $peerNet" | bc)"
printf '    ... "Sine"                                 %6.2f\n' "$(echo "scale=3; $sine / $peerNet" | bc)"
printf '    ... "Half sine (DC-free)"                  %6.2f\n' "$(echo "scale=3; $halfSine / $peerNet" | bc)"
