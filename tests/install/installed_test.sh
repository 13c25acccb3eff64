#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR the way `cmake --install` does and checks
# that each format is found and works from where it landed: lilv finds the LV2 bundle,
# JUCE's VST3 hosting loads and runs the VST3, and sibilo-render runs from bin/.
set -euo pipefail
build_dir="$1"
host_tests="$2"
uri="$3"

dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build_dir" --prefix /usr/local --strip > /dev/null
root="$dest/usr/local"

for path in "lib/vst3/Vestral Sibilo.vst3" lib/lv2/vestral-sibilo.lv2/manifest.ttl bin/sibilo-render \
            bin/vestral-sibilo share/applications/vestral-sibilo.desktop \
            share/icons/hicolor/scalable/apps/vestral-sibilo.svg share/man/man1/sibilo-render.1.gz \
            share/doc/vestral-sibilo/copyright; do
  [ -e "$root/$path" ] || { echo "not installed: $path"; exit 1; }
done

# (Outputs are captured first: grep -q ending a pipe early would fail it under pipefail.)
listed=$(LV2_PATH="$root/lib/lv2" lv2ls)
grep -Fxq "$uri" <<< "$listed" || { echo "lilv does not find $uri under the installed lib/lv2"; exit 1; }
info=$(LV2_PATH="$root/lib/lv2" lv2info "$uri")
grep -q "Bundle:.*/usr/local/lib/lv2/vestral-sibilo.lv2" <<< "$info" || { echo "lilv found another bundle"; exit 1; }

SIBILO_VST3_PATH="$root/lib/vst3/Vestral Sibilo.vst3" "$host_tests" \
  --gtest_filter='HostVst3.LoadsWithItsNameParametersAndLayouts:HostVst3.ProcessesSoundAndFallsSilentAfterSilence' \
  > "$dest/host.log" 2>&1 || { cat "$dest/host.log"; exit 1; }

# The Python module lands where Debian's python3 looks under this prefix, and imports from there.
site=$(/usr/bin/python3 -c 'import sys; print(f"lib/python{sys.version_info[0]}.{sys.version_info[1]}/dist-packages")')
[ -e "$root/$site/vestral_sibilo/__init__.pyi" ] || { echo "the Python module is not in $site"; exit 1; }
/usr/bin/python3 -c 'import sys; sys.exit("/usr/local/'"$site"'" not in sys.path)' \
  || { echo "Debian's python3 does not look in /usr/local/$site"; exit 1; }
module=$(PYTHONPATH="$root/$site" /usr/bin/python3 -c 'import vestral_sibilo as vs; print(vs.__file__, len(vs.parameters()))')
grep -q "^$root/$site/vestral_sibilo/__init__.py 145$" <<< "$module" || { echo "the module did not import: $module"; exit 1; }

list=$("$root/bin/sibilo-render" --list)
grep -Eq "^ *0 +bands " <<< "$list" || { echo "sibilo-render --list failed from bin/"; exit 1; }
manual=$(zcat "$root/share/man/man1/sibilo-render.1.gz")
grep -q "output.*folder" <<< "$manual" || { echo "the man page lacks the options"; exit 1; }
echo "installed into $root: LV2 found by lilv, VST3 loaded and run, sibilo-render runs, vestral_sibilo imports"
