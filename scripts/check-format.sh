#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it (.clang-format at the root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/sibilo-format.log; then
    grep -E '^[^ ].*: (error|warning):' /tmp/sibilo-format.log | cut -d: -f1 | sort -u | sed 's/^/needs clang-format: /'
    echo "run: clang-format -i \$(git ls-files '*.cpp' '*.h')"
    exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
