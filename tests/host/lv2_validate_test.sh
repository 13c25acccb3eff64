#!/usr/bin/env bash
# The LV2 bundle's Turtle as the LV2 tools read it: every file parses, the manifest
# declares the plug-in, and lv2_validate (Debian's lv2-dev) finds no error.
set -euo pipefail
bundle="$1"
uri="$2"

for tool in sordi lv2_validate; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (packages sordi and lv2-dev)"; exit 1; }
done

# lv2_validate mishandles paths with spaces; work on copies in a plain folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bundle"/*.ttl "$work"/
cd "$work"

for ttl in *.ttl; do
  sordi -o ntriples "$ttl" "file://$work/$ttl" > "$ttl.nt" 2> "$ttl.err" \
    || { echo "$ttl does not parse:"; cat "$ttl.err"; exit 1; }
done

plugin_type="<$uri> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#Plugin>"
grep -Fq "$plugin_type" manifest.ttl.nt || { echo "manifest.ttl does not declare <$uri> an lv2:Plugin"; exit 1; }

findings=$(lv2_validate ./*.ttl 2>&1) || true
errors=$(grep -c '^error:' <<< "$findings" || true)
warnings=$(grep -c '^warning:' <<< "$findings" || true)
if [ "$errors" -ne 0 ]; then
  echo "$findings"
  echo "lv2_validate: $errors errors, $warnings warnings"
  exit 1
fi
echo "lv2_validate: no error, $warnings warnings; turtle ok: $(ls ./*.ttl | tr '\n' ' ')"
