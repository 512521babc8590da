#!/usr/bin/env bash
# Many small runs that fail, at once and with the processors busy: every
# one ends with status 1 and a line naming its file and saying why, with and
# without -q. Usage: failure_reasons_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

start_load

mkdir -p in settings
qrlhost demo -q in/good.png --dir settings
head -c 300 in/good.png >in/cut.png
: >in/empty.png
echo "not a picture" >in/text.jpg
printf '\x89PNG\r\n\x1a\n' >in/header.png
qrlhost apply in/good.png -o in/taken.png --dir settings -q

# One case a line: the arguments after `apply`, and what its line names.
cat >cases <<'LIST'
in/cut.png -o out/cut-N.png|in/cut.png
in/empty.png -o out/empty-N.png|in/empty.png
in/text.jpg -o out/text-N.png|in/text.jpg
in/header.png -o out/header-N.png|in/header.png
in/missing-N.png -o out/missing-N.png|in/missing-N.png
in/good.png -o in/taken.png|in/taken.png
in/cut.png in/empty.png -d out/batch-N|in/cut.png
LIST
mkdir -p out runs
n=0
while IFS='|' read -r arguments names; do
  for i in $(seq 30); do
    n=$((n + 1))
    for quiet in "" -q; do
      echo "$n$quiet|${arguments//N/$i} $quiet|${names//N/$i}" >>runs/list
    done
  done
done <cases

one_run() {  # ID|ARGUMENTS|NAME
  local id="${1%%|*}" rest="${1#*|}"
  local arguments="${rest%%|*}" name="${rest#*|}" status=0
  # shellcheck disable=SC2086
  qrlhost apply $arguments --dir settings 2>"runs/$id.err" || status=$?
  echo "$status" >"runs/$id.status"
  echo "$name" >"runs/$id.name"
}
export -f one_run qrlhost
export ROOT
cut -d'|' -f1- runs/list | tr '\n' '\0' | xargs -0 -P "$(nproc)" -I{} bash -c 'one_run "$1"' _ {}

total=0
for status_file in runs/*.status; do
  id="${status_file#runs/}"
  id="${id%.status}"
  total=$((total + 1))
  status="$(cat "$status_file")"
  name="$(cat "runs/$id.name")"
  [ "$status" -eq 1 ] || fail "run $id: status $status, not 1: $(cat "runs/$id.err")"
  grep '^qrlhost: ' "runs/$id.err" | grep -qF "$name" || fail "run $id: no line names $name and why: '$(cat "runs/$id.err")'"
done
[ "$total" -eq "$(wc -l <runs/list)" ] || fail "$total of $(wc -l <runs/list) runs ended"

if [ "$failures" -eq 0 ]; then echo "failure reasons: 1 passed, 0 failed"; else echo "failure reasons: 0 passed, 1 failed"; exit 1; fi
