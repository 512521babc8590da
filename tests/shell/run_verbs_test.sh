#!/usr/bin/env bash
# ./run's own words: a verb it does not know is named before the usage (exit
# 2); VERB --help and VERB -h print that verb's help on stdout and do
# nothing else. "Nothing else" is shown by a PATH that holds only the few
# programs run's help needs: a verb that went on to install, build or pack
# would call dpkg-query, cmake, git or python3, find none, and fail or say
# so. apply's and options' help run qrlhost under Wine, with the DISPLAY
# given (see run_apply_test.sh). Usage: run_verbs_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
passed=0

mkdir "$WORK/bin"
for tool in dirname nproc cat sed tr; do ln -s "$(command -v "$tool")" "$WORK/bin/$tool"; done

# ./run ARGS... with the narrow PATH; its stdout, stderr and status.
narrow() {
  status=0
  env -i HOME="$WORK" PATH="$WORK/bin" ${DISPLAY:+DISPLAY="$DISPLAY"} /bin/bash "$ROOT/run" "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
}

narrow bogus
if [ "$status" -eq 2 ] && [ "$(head -n 1 "$WORK/err")" = "run: unknown verb 'bogus'" ] &&
  grep -q '^  ./run setup ' "$WORK/err" && [ ! -s "$WORK/out" ]; then
  passed=$((passed + 1))
else
  fail "./run bogus (status $status): $(cat "$WORK/out" "$WORK/err")"
fi

for verb in setup build test demo dist apply options bench fuzz fresh-check; do
  for flag in --help -h; do
    narrow "$verb" "$flag"
    first="$(head -n 1 "$WORK/out")"
    # apply's and options' help go on with qrlhost's own.
    own=1
    case "$verb" in apply | options) grep -q "^Usage: qrlhost $verb " "$WORK/out" || own=0 ;; esac
    if [ "$status" -eq 0 ] && [ ! -s "$WORK/err" ] && [ "$own" -eq 1 ] &&
      { [ "$first" = "usage: ./run $verb" ] || [ "${first#"usage: ./run $verb "}" != "$first" ]; }; then
      passed=$((passed + 1))
    else
      fail "./run $verb $flag (status $status): $(head -n 8 "$WORK/out") $(cat "$WORK/err")"
    fi
  done
done

# help VERB is VERB --help; a verb that takes no arguments refuses one.
narrow help dist
[ "$status" -eq 0 ] && [ "$(head -n 1 "$WORK/out")" = "usage: ./run dist" ] && passed=$((passed + 1)) ||
  fail "./run help dist (status $status): $(cat "$WORK/out" "$WORK/err")"
narrow dist --hepl
[ "$status" -eq 2 ] && [ "$(cat "$WORK/err")" = "run dist: unexpected argument '--hepl'; see './run dist --help'" ] &&
  passed=$((passed + 1)) || fail "./run dist --hepl (status $status): $(cat "$WORK/out" "$WORK/err")"

echo "run verbs: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
