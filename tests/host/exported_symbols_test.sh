#!/usr/bin/env bash
# The plug-in binaries export their format's entry points and nothing else: no symbol
# of our code, the framework's, the logos or the standard library's templates, which a
# second copy of the plug-in in the same host could otherwise bind to.
#   exported_symbols_test.sh VST3-BINARY LV2-BINARY
set -euo pipefail
vst3="$1"
lv2="$2"

status=0
check() {
  local what="$1" binary="$2"
  shift 2
  local expected actual
  expected=$(printf '%s\n' "$@" | sort)
  actual=$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort)
  if [ "$actual" != "$expected" ]; then
    echo "$what exports what it should not (or lacks an entry point):"
    diff <(echo "$expected") <(echo "$actual") | sed -n 's/^[<>] /  /p' | c++filt | head -n 40
    echo "  ($(echo "$actual" | wc -l) symbols; expected: $*)"
    status=1
  else
    echo "$what: $(echo "$actual" | tr '\n' ' ')"
  fi
}

check "VST3" "$vst3" GetPluginFactory ModuleEntry ModuleExit
check "LV2 (plug-in and window)" "$lv2" lv2_descriptor lv2ui_descriptor
exit $status
