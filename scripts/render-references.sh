#!/usr/bin/env bash
# Renders a fixed set of cases whose output is reproducible (the fixed-seed and the
# periodic carriers) and prints "sha256  case" for each, so that two builds can be
# compared byte for byte: a change that should not alter the sound must leave every
# line as it was.
#
#   scripts/render-references.sh                    # prints the hashes
#   scripts/render-references.sh expected.txt       # ... and compares them with a saved list
#   scripts/render-references.sh --keep DIR [...]   # ... and keeps the rendered files in DIR
#
# The input is a 4 s 48 kHz stereo signal made here (chirps, clicks, noise bursts and
# a second of silence, from integer arithmetic and the sine only) and, when espeak-ng
# is installed, a spoken sentence (22.05 kHz mono). Needs a built tree (sibilo-render).
# Renders run one after another; on a shared machine hold the CPU lock around the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"
render="$build_dir/bin/sibilo-render"
keep=""
if [ "${1:-}" = --keep ]; then
    keep="$2"
    shift 2
    mkdir -p "$keep"
fi
expected="${1:-}"

[ -x "$render" ] || { echo "no $render: build sibilo-render first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/signal.wav" <<'EOF'
import math, struct, sys, wave

rate, seconds = 48000, 4
frames = rate * seconds
state = 0x12345678

def noise():
    # xorshift32: the same numbers on every machine
    global state
    state ^= (state << 13) & 0xFFFFFFFF
    state ^= state >> 17
    state ^= (state << 5) & 0xFFFFFFFF
    return state / 2147483648.0 - 1.0

def chirp(t, f0, f1, length):
    # exponential sweep from f0 to f1 over `length` seconds
    k = math.log(f1 / f0) / length
    return math.sin(2.0 * math.pi * f0 * (math.exp(k * t) - 1.0) / k)

out = bytearray()
for n in range(frames):
    t = n / rate
    left = right = 0.0
    if t < 1.5:
        left = 0.5 * chirp(t, 50.0, 12000.0, 1.5)
        right = 0.4 * chirp(t, 9000.0, 80.0, 1.5)
    elif t < 2.0:
        if n % 12000 < 48:  # a click every quarter second
            left = right = 0.9 if n % 12000 < 24 else -0.9
    elif t < 3.0:
        envelope = 0.6 if (n // 4800) % 2 == 0 else 0.05  # bursts of 100 ms
        left = envelope * noise()
        right = envelope * noise()
    for value in (left, right):
        out += struct.pack('<i', max(-8388607, min(8388607, round(value * 8388607))))[:3]

with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(2)
    w.setsampwidth(3)
    w.setframerate(rate)
    w.writeframes(bytes(out))
EOF

speech=""
if command -v espeak-ng > /dev/null; then
    espeak-ng -w "$work/speech.wav" "The quick brown fox jumps over the lazy dog, twice." 2> /dev/null && speech="$work/speech.wav"
fi

fixed="--set 'carrier=Fixed-seed pink'"
spectral="--set 'mode=Spectral (FFT)'"

# name | input | settings
cases=(
    "defaults-fixed-seed|signal|$fixed"
    "bands-128|signal|$fixed --set bands=128"
    "bands-128-sawtooth|signal|--set bands=128 --set carrier=Sawtooth"
    "bands-64-square|signal|--set bands=64 --set carrier=Square"
    "sine|signal|--set carrier=Sine"
    "triangle|signal|--set carrier=Triangle"
    "half-sine|signal|--set 'carrier=Half sine (DC-free)'"
    "half-sine-128|signal|--set bands=128 --set 'carrier=Half sine (DC-free)'"
    "sine-128|signal|--set bands=128 --set carrier=Sine"
    "triangle-128|signal|--set bands=128 --set carrier=Triangle"
    "square-128|signal|--set bands=128 --set carrier=Square"
    "rate-8000|signal|$fixed --set sampleRate=8000"
    "rate-8000-128|signal|$fixed --set sampleRate=8000 --set bands=128"
    "rate-22050|signal|$fixed --set sampleRate=22050"
    "spectral-512|signal|$fixed $spectral"
    "spectral-4096|signal|$fixed $spectral --set fftFrame=4096"
    "spectral-4096-128|signal|$fixed $spectral --set fftFrame=4096 --set bands=128"
    "spectral-128-fast|signal|$fixed $spectral --set 'fftFrame=128 Fast'"
    "spectral-narrow-128|signal|$fixed $spectral --set bands=128 --set start=100 --set end=200"
    "spectral-4096-low-20|signal|$fixed $spectral --set fftFrame=4096 --set fftLowMs=20"
    "spectral-128-sine|signal|$spectral --set bands=128 --set carrier=Sine"
    "spectral-128-triangle|signal|$spectral --set bands=128 --set carrier=Triangle"
    "spectral-128-square|signal|$spectral --set bands=128 --set carrier=Square"
    "spectral-128-sawtooth|signal|$spectral --set bands=128 --set carrier=Sawtooth"
    "spectral-128-half-sine|signal|$spectral --set bands=128 --set 'carrier=Half sine (DC-free)'"
    "carrier-width-0|signal|$fixed --set carrierBandwidth=0"
    "carrier-width-195|signal|$fixed --set carrierBandwidth=195"
    "carrier-width-200|signal|$fixed --set carrierBandwidth=200"
    "mixed-settings|signal|$fixed --set bitDepth=8 --set inputWidth=40 --set outputWidth=180 --set gain=6 --set attack=12 --set release=140 --set bandGain2=-60 --set bandGain5=-9.5 --set bandGain9=6 --set bands=30"
    "speech-filter-bank|speech|$fixed"
    "speech-spectral|speech|$fixed $spectral"
)

results="$work/results.txt"
: > "$results"
for entry in "${cases[@]}"; do
    IFS='|' read -r name input settings <<< "$entry"
    if [ "$input" = speech ]; then
        [ -n "$speech" ] || { echo "skipped $name: no espeak-ng" >&2; continue; }
        source_file="$speech"
    else
        source_file="$work/signal.wav"
    fi
    eval "args=($settings)"
    "$render" "$source_file" "$work/$name.wav" --float --no-record -q "${args[@]}"
    printf '%s  %s\n' "$(sha256sum < "$work/$name.wav" | cut -d' ' -f1)" "$name" | tee -a "$results"
    [ -z "$keep" ] || mv "$work/$name.wav" "$keep/$name.wav"
done

if [ -n "$expected" ]; then
    if diff <(sort -k2 "$expected") <(sort -k2 "$results") > "$work/diff.txt"; then
        echo "all $(wc -l < "$results") renders equal $expected"
    else
        echo "renders that differ from $expected:"
        cat "$work/diff.txt"
        exit 1
    fi
fi
