#!/usr/bin/env bash
# An input that another program cuts while qrlhost reads it: every run ends
# with status 0 (it read the whole file first) or 1 with a line that says
# why, and with -o - nothing but a whole image ever reaches standard output
# (no crash report). The cut comes at a different moment each time, from
# before the file is opened to after it is read. Usage:
# input_cut_test.sh CHECKOUT (DISPLAY set)
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"

mkdir -p "$WORK/settings"
# 4000 x 3000 of noise: a PNG of about 36 MB, which takes a while to read.
convert -size 4000x3000 xc:gray +noise Random -depth 8 "PNG24:$WORK/big.png"
size="$(stat -c %s "$WORK/big.png")"
win() { echo "Z:${1//\//\\}"; }
for delay in $(seq 0.02 0.02 0.6); do
  cp "$WORK/big.png" "$WORK/in.png"
  status=0
  qrlhost apply "$(win "$WORK/in.png")" -o - --format png -q --dir "$(win "$WORK/settings")" \
    >"$WORK/out" 2>"$WORK/err" &
  run=$!
  sleep "$delay"
  truncate -s $((size / 3)) "$WORK/in.png"
  wait "$run" || status=$?
  echo "cut at ${delay}s: status $status, $(stat -c %s "$WORK/out") bytes out: $(head -c 200 "$WORK/err")"
  case "$status" in
    0)
      head -c 8 "$WORK/out" | cmp -s - <(printf '\x89PNG\r\n\x1a\n') ||
        fail "cut at ${delay}s: status 0 and standard output is no PNG"
      [ "$(tail -c 8 "$WORK/out" | head -c 4)" = "IEND" ] ||
        fail "cut at ${delay}s: status 0 and the PNG on standard output is not whole"
      ;;
    1)
      grep -qE "cannot read .*in.png: (the file changed while it was read|the file is truncated)" "$WORK/err" ||
        fail "cut at ${delay}s: status 1 with: $(head -c 300 "$WORK/err")"
      [ ! -s "$WORK/out" ] || fail "cut at ${delay}s: status 1 and $(stat -c %s "$WORK/out") bytes on standard output"
      ;;
    *) fail "cut at ${delay}s: status $status: $(head -c 300 "$WORK/err")" ;;
  esac
done
[ "$failures" -eq 0 ]
