#!/usr/bin/env bash
# Fails if the engine test binary carries any of the framework's code or links a
# windowing library.
set -euo pipefail
binary="$1"
if nm -C "$binary" | grep -q 'juce::'; then
    echo "the engine tests contain framework code:"; nm -C "$binary" | grep 'juce::' | head; exit 1
fi
if ldd "$binary" | grep -E 'libX11|libGL|libfreetype|libgtk|libcurl'; then
    echo "the engine tests link a windowing or framework library"; exit 1
fi
echo "engine tests: no framework code, no GUI libraries"
