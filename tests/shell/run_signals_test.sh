#!/usr/bin/env bash
# ./run apply stopped by a signal at many moments, with the processors
# busy: SIGTERM (a scheduler, timeout) and SIGHUP (the terminal closed) end
# it as Ctrl+C does, with 143 and 129, SIGINT with 130; every time the run
# ends at once, its summary counts as written exactly the outputs on disk,
# and no partial output or private settings folder stays. Usage:
# run_signals_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

start_load

mkdir -p photos settings
convert -size 2400x1600 plasma:fractal -depth 8 photos/p0.png
for i in $(seq 1 23); do cp photos/p0.png "photos/p$i.png"; done
temp_folder="$(echo "$ROOT"/build/windows/wine/d24/drive_c/users/*/Temp)"
private_before="$(ls "$temp_folder" | grep -c '^qrlhost-' || true)"

# SIGNAL DELAY: one run stopped DELAY seconds in; checks what it left.
stop_once() {
  local signal="$1" delay="$2" expected pid n status=0
  case "$signal" in TERM) expected=143 ;; HUP) expected=129 ;; INT) expected=130 ;; esac
  rm -rf out
  # & in a script would start it with SIGINT ignored, as a terminal's
  # foreground job never is.
  env --default-signal=INT "$ROOT/run" apply photos -d out -j 3 --dir settings 2>err &
  pid=$!
  sleep "$delay"
  kill "-$signal" "$pid" 2>/dev/null || true
  for n in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$signal after ${delay}s: still running a minute later: $(tail -3 err)"
    kill -KILL "$pid"
  fi
  wait "$pid" || status=$?
  local on_disk summary
  on_disk="$( (find out -maxdepth 1 -name '*.png' 2>/dev/null || true) | wc -l)"
  if [ "$status" -eq 0 ]; then  # it was done before the signal
    [ "$on_disk" -eq 24 ] || fail "$signal after ${delay}s: status 0 with $on_disk of 24 outputs"
    return
  fi
  [ "$status" -eq "$expected" ] || fail "$signal after ${delay}s: status $status, not $expected: $(cat err)"
  # Stopped before qrlhost had started, the run made nothing and says nothing.
  [ -e out ] || grep -q '^qrlhost: interrupted$' err || return 0
  grep -q '^qrlhost: interrupted$' err || fail "$signal after ${delay}s: no 'interrupted': $(cat err)"
  summary="$(grep -A1 '^qrlhost: interrupted$' err | tail -1)"
  case "$summary" in
    "qrlhost: $on_disk written"*) ;;
    "qrlhost: interrupted") [ "$on_disk" -eq 0 ] || fail "$signal after ${delay}s: no summary, $on_disk outputs" ;;
    *) fail "$signal after ${delay}s: '$summary' while $on_disk outputs are on disk" ;;
  esac
  [ -z "$(find out -name '.*' 2>/dev/null || true)" ] || fail "$signal after ${delay}s: left $(find out -name '.*')"
}

for delay in 0.5 1.5 2.5; do stop_once TERM "$delay"; done
for delay in 1 2; do stop_once HUP "$delay"; done
for delay in 0.3 0.8 1.2 1.6 2 2.4 2.8 3.2 3.6 4; do stop_once INT "$delay"; done
private_after="$(ls "$temp_folder" | grep -c '^qrlhost-' || true)"
[ "$private_after" -le "$private_before" ] || fail "private settings folders left: $private_before before, $private_after after"

if [ "$failures" -eq 0 ]; then echo "run signals: 1 passed, 0 failed"; else echo "run signals: 0 passed, 1 failed"; exit 1; fi
