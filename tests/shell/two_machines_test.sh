#!/usr/bin/env bash
# The README's recipe for one collection over several machines, letter for
# letter, on two simulated machines, alpha and beta: each a network, PID and
# mount namespace of its own with its own sshd, /tmp, machine id (and so its
# own Wine prefix and wineserver, which ./run makes on its first run there),
# sharing this checkout at /opt/wz_qrl and one folder at /srv, as NFS would
# give. GNU parallel reaches them by ssh from this machine. Every output
# must be written once, byte-identical to this machine's own run of the
# list, with nothing hidden left, ten times over; then a machine killed
# mid-run and started again, and the recipe run again, must settle at
# status 0 with the collection complete. Needs root (namespaces).
# Usage: two_machines_test.sh CHECKOUT
set -euo pipefail
if [ "${WZ_TWO_MACHINES_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "two machines: skipped, namespaces need root"
    exit 77
  fi
  # A mount namespace of the test's own, where /srv and /opt/wz_qrl are
  # what the recipe names.
  exec env WZ_TWO_MACHINES_INSIDE=1 unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/shell_support.sh" "$1"
source "$(dirname "$0")/machines_support.sh"

# The server of this machine's own run is left to end before the folders it
# saw go, so that no later test meets a server of this namespace.
trap 'stop_all_machines; [ -z "${checkout_prefix:-}" ] || WINEPREFIX="$checkout_prefix" /usr/lib/wine/wineserver -w; rm -rf "$WORK"' EXIT

# A checkout whose Wine prefix is another machine's gives this machine one of
# its own, whole, without the other's mark; where none can be made (shared
# read-only), it is refused in words.
prefix_of_this_machine() {  # WINE_ROOT: prints the prefix, or fails with the refusal
  (WINE_ROOT="$1" && source "$ROOT/cmake/machine_prefix.sh" && host_prefix && printf '%s' "$HOST_PREFIX")
}
mkdir -p "$WORK/wine/d24/drive_c" "$WORK/read-only"
ln -s 0123456789abcdef0123456789abcdef "$WORK/wine/d24/.wz-machine"
printf 'registry' >"$WORK/wine/d24/system.reg"
mount --bind "$WORK/wine" "$WORK/read-only"
mount -o remount,bind,ro "$WORK/read-only"
if refusal="$(prefix_of_this_machine "$WORK/read-only" 2>&1)"; then
  fail "a read-only checkout of another machine's prefix gave $refusal"
else
  grep -q "no prefix of this machine .* can be made" <<<"$refusal" || fail "refused without saying why: $refusal"
fi
own="$(prefix_of_this_machine "$WORK/wine")" || own=""
[ "$own" = "$WORK/wine/machines/$(source "$ROOT/cmake/machine_prefix.sh" && machine_id)" ] && [ -f "$own/system.reg" ] &&
  [ -f "$own/.wz-ready" ] && [ ! -e "$own/.wz-machine" ] || fail "this machine's own prefix was not made: '$own'"
umount "$WORK/read-only"
# Each machine starts as a new one: its prefix made afresh by ./run, with
# nothing in its temporary folder from an earlier run of this test.
for name in alpha beta; do rm -rf "$ROOT/build/windows/wine/machines/$(machine_id_of "$name")"; done
start_two_machines

# The recipe as the README gives it, and enough photographs for three of its
# shares, so that both machines have some: small ones of noise, each unlike
# the others.
RECIPE="$(awk '/^One collection over several machines/ {f = 1} f && /^```/ {n++; next} f && n == 1 {print} n == 2 {exit}' \
  "$ROOT/README.md")"
grep -q -- '--sshlogin 8/alpha,8/beta' <<<"$RECIPE" || { echo "FAILED: no recipe in the README: $RECIPE" >&2; exit 1; }
share="$(grep -o -- '-N [0-9]*' <<<"$RECIPE" | cut -c4-)"
photos=$((2 * share + share / 2 + 1))
rows=$(((photos + 24) / 25))
convert -size "1200x$((32 * rows))" xc:gray +noise Random -crop 48x32 +repage -quality 90 /srv/photos/p%04d.jpg
for extra in $(seq "$photos" $((25 * rows - 1))); do rm "/srv/photos/p$(printf %04d "$extra").jpg"; done
find /srv/photos -maxdepth 1 -name '*.jpg' >"$WORK/list.txt"
[ "$(wc -l <"$WORK/list.txt")" -eq "$photos" ] || { echo "FAILED: $photos photographs not made" >&2; exit 1; }
# This machine's own run needs a wineserver started in this mount namespace,
# where /srv is the shared folder: one an earlier test left running outside
# it (a server lingers a few seconds after its last program) sees no /srv.
checkout_prefix="$(prefix_of_this_machine "$ROOT/build/windows/wine")"
WINEPREFIX="$checkout_prefix" /usr/lib/wine/wineserver -w || true
"$ROOT/run" apply --files-from "$WORK/list.txt" -d "$WORK/reference" -q ||
  { echo "FAILED: this machine's own run of the list" >&2; exit 1; }

recipe() {  # the recipe from the README in WORK; its status
  (cd "$WORK" && HOME="$WORK/home" PARALLEL_SSH="$MACHINES_SSH" bash -c "$RECIPE") 2>"$WORK/stderr"
}

# Every output there once, as this machine wrote it, nothing hidden beside
# them nor in the machines' temporary folders (a private settings folder).
check_collection() {  # WHAT
  local outputs
  outputs="$(cd /srv/gridded 2>/dev/null && ls -A)" || outputs=""
  if [ "$outputs" != "$(cd "$WORK/reference" && ls -A)" ]; then
    fail "$1: /srv/gridded holds $(wc -w <<<"$outputs") names, not the $photos of this machine's run: $(grep -v '^$' <<<"$outputs" | grep -v '^p[0-9]*\.jpg$' | head -3) $(head -c 400 "$WORK/stderr")"
    return
  fi
  local name
  for name in $outputs; do
    cmp -s "/srv/gridded/$name" "$WORK/reference/$name" || { fail "$1: $name differs from this machine's run"; return; }
  done
  local left
  left="$(machine_temp_leftovers alpha beta)"
  [ -z "$left" ] || fail "$1: left in the machines' temporary folders: $left"
}

for round in 1 2 3 4 5 6 7 8 9 10; do
  rm -rf /srv/gridded
  status=0
  recipe || status=$?
  [ "$status" -eq 0 ] || fail "round $round: status $status: $(head -c 600 "$WORK/stderr")"
  check_collection "round $round"
done
for name in alpha beta; do
  [ -n "$(machine_temp "$name")" ] && [ -d "$(machine_temp "$name")" ] ||
    fail "machine $name ran nothing in a Wine prefix of its own"
done

# A live run's temporary output on alpha (its lease held as alpha's
# wineserver holds it: a lock on the byte at 2^62) stays through beta's
# sweep; a user's look-alike of another extension stays too.
live=".p0001.jpg.qrlhost-00000000000000a1-1.tmp"
printf 'half written' >"/srv/gridded/$live"
printf 'notes' >"/srv/gridded/.notes.txt.qrlhost-00000000000000a1-2.tmp"
ssh_to alpha "python3 -c 'import fcntl, os, sys, time
fd = os.open(\"/srv/gridded/$live\", os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX, 1, 1 << 62)
print(\"held\", flush=True)
time.sleep(120)'" >"$WORK/holder" 2>&1 &
for _ in $(seq 100); do grep -q held "$WORK/holder" && break; sleep 0.05; done
grep -q held "$WORK/holder" || fail "alpha did not take the lease: $(cat "$WORK/holder")"
ssh_to beta "/opt/wz_qrl/run apply /srv/photos/p0002.jpg -o /srv/gridded/again.jpg -q" || fail "one image on beta"
[ -e "/srv/gridded/$live" ] || fail "beta removed a temporary file whose lease a run on alpha holds"
[ -e /srv/gridded/.notes.txt.qrlhost-00000000000000a1-2.tmp ] || fail "beta removed a user's file of a look-alike name"

# alpha killed (every process of its PID namespace) once the first outputs
# are there; started again, as a machine that comes back. The recipe run
# again settles at status 0 and completes the collection, whatever the
# killed run's status was.
rm -rf /srv/gridded
recipe &
running=$!
for _ in $(seq 600); do
  [ -n "$(ls -A /srv/gridded 2>/dev/null)" ] && break
  sleep 0.02
done
kill -0 "$running" 2>/dev/null || fail "the recipe ended before alpha could be killed mid-run"
kill_machine alpha
wait "$running" || true  # a share retried on beta may still complete it
start_machine alpha 1
status=0
recipe || status=$?
[ "$status" -eq 0 ] || fail "after a machine was killed, the recipe again: status $status: $(head -c 600 "$WORK/stderr")"
# The machine's next run there removes what its killed one left in its
# temporary folder (a share's run may not have reached it yet).
ssh_to alpha "/opt/wz_qrl/run apply /srv/photos/p0001.jpg -o /tmp/one.jpg -q" ||
  fail "one image on alpha after its restart"
check_collection "after a machine was killed"
hidden="$(find /srv/gridded -name '.*' 2>/dev/null | head -3)"
[ -z "$hidden" ] || fail "hidden files left in the collection: $hidden"

if [ "$failures" -eq 0 ]; then echo "two machines: 1 passed, 0 failed"; else echo "two machines: 0 passed, 1 failed"; exit 1; fi
