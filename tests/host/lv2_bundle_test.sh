#!/usr/bin/env bash
# The LV2 bundle as Debian's lilv tools see it: listed under its URI, with its ports,
# filed under a plug-in class. The system's LV2 folders are on the path as in a host:
# their schemas are what made lilv file a plug-in typed doap:Project under "Project".
set -euo pipefail
lv2_dir="$1"
uri="$2"

export LV2_PATH="$lv2_dir:/usr/lib/lv2"
lv2ls | grep -Fxq "$uri" || { echo "lv2ls does not list $uri"; lv2ls; exit 1; }

info=$(lv2info "$uri")
echo "$info" | grep -q "Name:              Vestral Sibilo" || { echo "wrong name"; exit 1; }
for symbol in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
  echo "$info" | grep -q "Symbol:      $symbol" || { echo "port $symbol missing"; exit 1; }
done
echo "$info" | grep -q "Has latency:       yes" || { echo "latency port missing"; exit 1; }
echo "$info" | grep -q "Class:             Spectral Plugin" || { echo "wrong class:"; echo "$info" | grep "Class:"; exit 1; }
echo "$info" | grep -q "Author:            Vestral Labs" || { echo "the project's maintainer is not the author"; exit 1; }
echo "lv2 bundle ok: $uri"
