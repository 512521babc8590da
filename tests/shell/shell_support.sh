# What the shell tests share, sourced by each after `set -euo pipefail` with
# the checkout as its argument: ROOT, a scratch folder WORK removed on exit,
# fail (counted in failures), and qrlhost run under Wine as run runs it.
ROOT="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# qrlhost ARGS... in the 24-bit prefix, with Windows paths.
qrlhost() {
  WINEDEBUG=-all LANG=ja_JP.UTF-8 WINEPREFIX="$ROOT/build/windows/wine/d24" /usr/lib/wine/wine64 \
    "$ROOT/build/windows/bin/qrlhost.exe" "$@"
}

# Load: busy loops on half the processors until the test exits, when they
# are ended by their ids and WORK is removed.
LOAD_PIDS=()
stop_load() { for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$WORK"; }
start_load() {
  trap stop_load EXIT
  for _ in $(seq $(( $(nproc) / 2 ))); do (while :; do :; done) & LOAD_PIDS+=("$!"); done
}
