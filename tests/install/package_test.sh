#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: the files land under /usr/lib/vst3,
# /usr/lib/lv2 and /usr/bin, the dependencies were found from the binaries, and lintian
# reports no error and no warning.
set -euo pipefail
build_dir="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$out" > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vestral-sibilo_*.deb)

files=$(dpkg-deb -c "$deb")
for path in "./usr/lib/vst3/Vestral Sibilo.vst3/" ./usr/lib/lv2/vestral-sibilo.lv2/manifest.ttl \
            ./usr/bin/sibilo-render ./usr/bin/vestral-sibilo ./usr/lib/python3/dist-packages/vestral_sibilo/_core.; do
  grep -Fq "$path" <<< "$files" || { echo "the package lacks $path"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libflac libfreetype6 libpng16 libjpeg zlib1g; do
  grep -q "$library" <<< "$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done

findings=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
if [ -n "$findings" ]; then
  echo "lintian:"; echo "$findings"; exit 1
fi
echo "package ok: $(basename "$deb"), lintian reports no error or warning"
