#!/usr/bin/env bash
# The README's recipe over two simulated machines against one, and what a
# share costs before its first image: ssh, parallel, Wine. As root, on this
# machine (docs/performance.md, "Several machines"): the machines of
# tests/shell/machines_support.sh share this machine's processors, so two of
# them measure the recipe's overhead, not twice the processors.
# Usage: bench/machines_measure.sh [PHOTOS] [SHARE]   (768 and 96)
set -euo pipefail
if [ "${WZ_MEASURE_INSIDE:-}" != 1 ]; then
  exec env WZ_MEASURE_INSIDE=1 unshare --mount --propagation private bash "$0" "$@"
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
photos="${1:-768}" share="${2:-96}"
source "$ROOT/tests/shell/shell_support.sh" "$ROOT"
source "$ROOT/tests/shell/machines_support.sh"
trap 'stop_all_machines; rm -rf "$WORK"' EXIT
start_two_machines
# Eight photographs of 1600 × 1200, copied under as many names as asked.
for i in 1 2 3 4 5 6 7 8; do convert -size 1600x1200 plasma:fractal -seed "$i" -quality 90 "$WORK/base$i.jpg"; done
for n in $(seq 0 $((photos - 1))); do cp "$WORK/base$((n % 8 + 1)).jpg" "/srv/photos/p$(printf %04d "$n").jpg"; done
find /srv/photos -maxdepth 1 -name '*.jpg' >"$WORK/list.txt"
export HOME="$WORK/home" PARALLEL_SSH="$MACHINES_SSH"
seconds() {  # COMMAND...: its time in seconds
  local start end
  start="$(date +%s.%N)"
  "$@" >/dev/null 2>&1 || echo "status $? from $*" >&2
  end="$(date +%s.%N)"
  printf '%.2f' "$(bc <<<"$end - $start")"
}
prefix="$ROOT/build/windows/wine/machines/$(machine_id_of alpha)"
ssh_to alpha "/opt/wz_qrl/run apply --files-from /dev/null -d /tmp/x -q"  # makes the machines' prefixes
ssh_to beta "/opt/wz_qrl/run apply --files-from /dev/null -d /tmp/x -q"
for _ in 1 2 3; do
  echo "ssh alpha true: $(seconds ssh_to alpha true) s"
  echo "parallel, one share of true on alpha: $(cd "$WORK" && seconds bash -c 'echo x | parallel --pipe -N 1 -S 8/alpha true')"
  echo "Wine alone, qrlhost --version on alpha: $(seconds ssh_to alpha \
    "WINEDEBUG=-all LANG=ja_JP.UTF-8 WINEPREFIX=$prefix /usr/lib/wine/wine64 /opt/wz_qrl/build/windows/bin/qrlhost.exe --version")"
  echo "./run apply of an empty list on alpha: $(seconds ssh_to alpha '/opt/wz_qrl/run apply --files-from /dev/null -d /tmp/x -q')"
done
recipe() {  # LOGINS
  rm -rf /srv/gridded
  (cd "$WORK" && seconds bash -c "parallel --pipe -N $share --sshlogin $1 --workdir /srv/photos \
    /opt/wz_qrl/run apply --files-from - -d /srv/gridded -q < list.txt")
}
for _ in 1 2 3; do
  echo "$photos photographs, -N $share: one machine $(recipe 8/alpha) s, two machines $(recipe 8/alpha,8/beta) s," \
    "one ./run apply here $(rm -rf /srv/gridded; seconds "$ROOT/run" apply --files-from "$WORK/list.txt" -d /srv/gridded -q) s"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
