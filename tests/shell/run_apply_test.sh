#!/usr/bin/env bash
# `./run apply` as a user types it: from another folder, with relative paths
# in every spelling of the options that name files, and with option values
# that are not files. Each run must find its files (a path that `run` did not
# turn into a Windows one would be looked for in the checkout instead) and
# keep the other values as typed (`--colour teal` turned into a path is no
# colour). The names run makes for qrlhost, and so the names qrlhost prints,
# use the caller's spelling and "/" throughout: a new -d folder typed
# without a slash, the folder of `./run options --dir`. Usage:
# run_apply_test.sh CHECKOUT (DISPLAY set, for the settings dialog)
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"

# The input: the built-in gradient, with the defaults.
mkdir -p "$WORK/in" "$WORK/settings"
qrlhost demo -q "Z:${WORK//\//\\}\\in\\gradient.png" --dir "Z:${WORK//\//\\}\\settings"
[ -s "$WORK/in/gradient.png" ] || { echo "FAILED: qrlhost demo wrote no input" >&2; exit 1; }
# Red lines, 4 x 4 cells, solid: six little-endian 32-bit numbers.
printf '\xff\0\0\0\0\0\0\0\0\0\0\0\x04\0\0\0\x04\0\0\0\0\0\0\0' >"$WORK/in/red4.dat"
cp "$WORK/in/red4.dat" "$WORK/settings/wz_qrl.dat"
cd "$WORK/in"
DLL="$(realpath --relative-to="$WORK/in" "$ROOT/build/windows/bin/WZ_QRL.dll")"

# name: the output the run must write; then the arguments of apply.
check() {
  local output="$1"
  shift
  local status=0
  "$ROOT/run" apply -q "$@" 2>"$WORK/stderr" || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$output" ]; then
    fail "./run apply $* (status $status): $(cat "$WORK/stderr")"
  fi
}
check a.png gradient.png -o a.png --settings red4.dat
check b.png --settings=red4.dat --output=b.png gradient.png
check c.png -oc.png gradient.png --dll "$DLL" --dir ../settings
check d.png --dir=../settings --dll="$DLL" -o d.png -- gradient.png
check teal.png gradient.png -o teal.png --colour teal --cell 4 --format png
check gridded/gradient.png . -d gridded --settings red4.dat -j 1
for same in b.png c.png d.png gridded/gradient.png; do
  cmp -s a.png "$same" || fail "$same differs from a.png: the same grid from the same settings"
done
cmp -s a.png teal.png && fail "teal.png is a.png: --colour teal did not reach qrlhost"

# The names qrlhost prints, as typed: the line expected on stderr,
# then the arguments of apply (each -d folder new, typed without a slash).
said() {
  local expected="$1"
  shift
  local status=0
  "$ROOT/run" apply "$@" 2>"$WORK/stderr" || status=$?
  if [ "$status" -ne 0 ] || ! grep -qxF "$expected" "$WORK/stderr"; then
    fail "./run apply $* (status $status) said, instead of '$expected': $(cat "$WORK/stderr")"
  fi
}
said "qrlhost: 1 / 1 wrote new/gradient.png (320 × 240, png)" gradient.png -d new --settings red4.dat
said "qrlhost: 1 / 1 wrote new2/sub/gradient.png (320 × 240, png)" gradient.png --out-dir=new2/sub --settings red4.dat
said "qrlhost: 1 / 1 wrote ../in/new3/gradient.bmp (320 × 240, bmp)" gradient.png -d../in/new3 --format bmp --settings red4.dat

# ./run options --dir, the dialog ended with OK: the line names the file in
# the folder as typed.
mkdir -p "$WORK/options"
"$ROOT/run" options --dir ../options >"$WORK/options.out" 2>"$WORK/options.err" &
options_pid=$!
window=""
for _ in $(seq 100); do
  window="$(xdotool search --name "$(printf '\xe3\x83\xab\xe3\x83\xa1\xe3\x82\xab')" 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
  sleep 0.3
done
if [ -z "$window" ]; then
  kill "$options_pid" 2>/dev/null || true
  fail "./run options --dir ../options: no dialog showed: $(cat "$WORK/options.err")"
else
  # Return to the focused dialog; a focus that never arrives (another
  # program on the display) is tried again rather than waited for.
  for _ in 1 2 3 4 5; do
    timeout 5 xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$options_pid" 2>/dev/null || break 2; sleep 0.1; done
  done
  kill -0 "$options_pid" 2>/dev/null && kill "$options_pid"
  status=0
  wait "$options_pid" || status=$?
  if [ "$status" -ne 0 ] || [ "$(tail -n 1 "$WORK/options.out" | tr -d '\r')" != "saved ../options/wz_qrl.dat" ]; then
    fail "./run options --dir ../options (status $status) said: $(tail -n 3 "$WORK/options.out") $(cat "$WORK/options.err")"
  fi
  [ -s "$WORK/options/wz_qrl.dat" ] || fail "./run options --dir ../options saved no wz_qrl.dat there"
fi

if [ "$failures" -eq 0 ]; then echo "run apply: 1 passed, 0 failed"; else echo "run apply: 0 passed, 1 failed"; exit 1; fi
