#!/usr/bin/env bash
# Real PNG, JPEG, WebP and AVIF files through the run twice, into PNG, JPEG,
# WebP, AVIF and GIF: natively (the portable run with the format table's codecs and the
# plug-in's own grid painter, by build/native's real_run_tool) and by
# qrlhost.exe with WZ_QRL.dll under Wine. Every output of the one is the
# other's, pixel for pixel (GIF, which only the system reads, byte for
# byte).
set -euo pipefail
source "$(dirname "$0")/shell_support.sh"

TOOL="$ROOT/build/native/real_run_tool"
[ -x "$TOOL" ] || { echo "FAILED: $TOOL is not built (./run build builds it with the native tests)" >&2; exit 1; }
windows() { echo "Z:${1//\//\\}"; }

mkdir "$WORK/in" "$WORK/settings"
"$TOOL" make "$WORK/in"
for format in png jpeg webp avif gif; do
  "$TOOL" run "$WORK/in" "$WORK/native/$format" "$format" 2>"$WORK/native.log" ||
    fail "the native run into $format: $(cat "$WORK/native.log")"
  qrlhost apply "$(windows "$WORK/in")" -d "$(windows "$WORK/windows/$format")" --format "$format" -j 2 \
    --cell 7x5 --colour 255,0,160 --dotted --dir "$(windows "$WORK/settings")" 2>"$WORK/windows.log" ||
    fail "qrlhost into $format: $(cat "$WORK/windows.log")"
  if [ "$format" = gif ]; then
    diff -r "$WORK/native/$format" "$WORK/windows/$format" >"$WORK/compare.log" ||
      fail "$format outputs differ: $(cat "$WORK/compare.log")"
  else
    "$TOOL" compare "$WORK/native/$format" "$WORK/windows/$format" 2>"$WORK/compare.log" ||
      fail "$format outputs differ: $(cat "$WORK/compare.log")"
  fi
done
for format in png gif; do
  [ "$(ls "$WORK/windows/$format" | wc -l)" -eq 6 ] || fail "qrlhost wrote $(ls "$WORK/windows/$format" | wc -l) $format files of 6"
done
[ "$failures" -eq 0 ] || exit 1
echo "real_run: the native run's outputs are qrlhost.exe's, pixel for pixel (GIF byte for byte)"
