#!/usr/bin/env bash
# --report and --shard as a scheduler's job array uses them: N jobs of one
# command, each with its own --shard K/N and one report they all append to,
# take every input once and say how each ended in one JSON line; run again
# with -n they settle at status 0; a job killed half-way leaves a report of
# whole lines, each true of the folder. Usage: report_shard_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

mkdir -p photos settings
for cell in 3 4 5 6 7 8 9 10 11 12; do qrlhost demo -q "photos/p$cell.png" --cell "$cell" --dir settings; done
cp photos/p3.png "photos/caf$(printf '\xc3\xa9') $(printf '\xe5\x86\x99\xe7\x9c\x9f').png"
head -c 200 photos/p4.png >photos/broken.png

# The report's lines as "input status output bytes", sorted, checked to be
# whole JSON objects with every field.
summarise() {
  python3 - "$1" <<'PY'
import json, sys
fields = ["input", "output", "status", "reason", "bytes", "width", "height", "grid", "seconds", "ended"]
data = open(sys.argv[1], "rb").read()
if data and not data.endswith(b"\n"):
    sys.exit("the report ends inside a line")
rows = []
for raw in data.splitlines():
    entry = json.loads(raw.decode("utf-8"))
    missing = [f for f in fields if f not in entry]
    if missing:
        sys.exit("a line without %s: %r" % (missing, raw))
    rows.append("%s|%s|%s|%d" % (entry["input"], entry["status"], entry["output"], entry["bytes"]))
print("\n".join(sorted(rows)))
PY
}

array_job() {  # N REPORT ARGS...: the N jobs of the array at once; the sum of their statuses
  local count="$1" report="$2" total=0 status k
  shift 2
  local pids=()
  for k in $(seq "$count"); do
    qrlhost apply photos -d gridded --dir settings -q --shard "$k/$count" --report "$report" "$@" 2>>stderr &
    pids+=("$!")
  done
  for k in "${pids[@]}"; do status=0; wait "$k" || status=$?; total=$((total + status)); done
  echo "$total"
}

total="$(array_job 3 first.jsonl)"
[ "$total" -eq 1 ] || fail "three shares, one broken image among them: statuses sum to $total, not 1: $(cat stderr)"
summarise first.jsonl >first.txt || fail "the report is not one JSON object a line"
[ "$(wc -l <first.txt)" -eq 12 ] || fail "12 inputs, $(wc -l <first.txt) lines: $(cat first.txt)"
[ "$(cut -d'|' -f1 first.txt | sort -u | wc -l)" -eq 12 ] || fail "an input in two shares: $(cat first.txt)"
grep -q '^photos.broken.png|failed|' first.txt || fail "the broken image is not failed: $(cat first.txt)"
for name in photos/*.png; do
  [ "$name" = photos/broken.png ] && continue
  out="gridded/${name#photos/}"
  [ -s "$out" ] || fail "$out was not written"
  line="$(grep -F "|written|${out/\//\\}|" first.txt || grep -F "|written|$out|" first.txt || true)"
  [ -n "$line" ] || { fail "no written line for $out"; continue; }
  [ "${line##*|}" -eq "$(stat -c %s "$out")" ] || fail "$out: the report says ${line##*|} bytes, the file has $(stat -c %s "$out")"
done
grep -q "caf$(printf '\xc3\xa9') $(printf '\xe5\x86\x99\xe7\x9c\x9f').png|written" first.txt ||
  fail "a UTF-8 name is not in the report as it is"

# Again with -n, the broken image taken away: every share settles at 0 and
# every input is skipped as already there.
rm photos/broken.png
total="$(array_job 3 second.jsonl -n)"
[ "$total" -eq 0 ] || fail "the array again with -n: statuses sum to $total: $(cat stderr)"
summarise second.jsonl >second.txt || fail "the second report is not one JSON object a line"
[ "$(grep -c '|skipped|' second.txt)" -eq 11 ] || fail "run again with -n, not every input skipped: $(cat second.txt)"

# A job killed while it works: its report holds whole lines only, and each
# written line's output is there, whole.
mkdir -p many
for i in $(seq 40); do cp photos/p5.png "many/m$i.png"; done
(exec env WINEDEBUG=-all LANG=ja_JP.UTF-8 WINEPREFIX="$ROOT/build/windows/wine/d24" /usr/lib/wine/wine64 \
  "$ROOT/build/windows/bin/qrlhost.exe" apply many -d killed --dir settings -q -j 1 --report killed.jsonl) &
pid=$!
for _ in $(seq 200); do [ -f killed.jsonl ] && [ "$(wc -l <killed.jsonl)" -ge 3 ] && break; sleep 0.05; done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
summarise killed.jsonl >killed.txt || fail "the killed run's report is not whole lines of JSON"
lines="$(wc -l <killed.txt)"
[ "$lines" -ge 3 ] || fail "the killed run's report holds $lines lines"
while IFS='|' read -r input status output bytes; do
  out="${output//\\//}"
  [ "$status" = written ] || fail "$input: $status in the killed run"
  [ "$(stat -c %s "$out" 2>/dev/null || echo none)" = "$bytes" ] || fail "$out: reported $bytes bytes, not so on disk"
done <killed.txt

if [ "$failures" -eq 0 ]; then echo "report and shard: 1 passed, 0 failed"; else echo "report and shard: 0 passed, 1 failed"; exit 1; fi
