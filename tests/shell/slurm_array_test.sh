#!/usr/bin/env bash
# The README's Slurm recipe on a one-machine Slurm this test starts itself
# (munged, slurmctld and slurmd, with a configuration, state and ports of
# their own in a scratch folder, stopped by their ids at the end): an array
# of --shard jobs writes every output once and one report; an array
# cancelled while it works (scancel: SIGTERM to every process of the job)
# leaves no partial output, and the recipe run again settles at status 0
# with the collection complete. Usage: slurm_array_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

DAEMONS=()
stop_daemons() {
  for pid in "${DAEMONS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${DAEMONS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap stop_daemons EXIT

# Two free ports of the loopback.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
node="$(hostname -s)"
mkdir -p slurm/state slurm/spool slurm/log slurm/munge
chmod 700 slurm/munge
head -c 1024 /dev/urandom >slurm/munge/key
chmod 400 slurm/munge/key
S="$WORK/slurm"
munged -F -f --key-file="$S/munge/key" --socket="$S/munge/socket" --pid-file="$S/munge/pid" \
  --log-file="$S/log/munged.log" --seed-file="$S/munge/seed" >"$S/log/munged.out" 2>&1 &
DAEMONS+=("$!")
cat >"$S/slurm.conf" <<CONF
ClusterName=qrlhosttest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$S/munge/socket
CredType=cred/munge
StateSaveLocation=$S/state
SlurmdSpoolDir=$S/spool
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/log/slurmctld.log
SlurmdLogFile=$S/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
KillWait=30
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=qrl Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$S/slurm.conf"
for _ in $(seq 50); do [ -S "$S/munge/socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$S/log/slurmctld.out" 2>&1 &
DAEMONS+=("$!")
slurmd -D -f "$SLURM_CONF" -N "$node" >"$S/log/slurmd.out" 2>&1 &
DAEMONS+=("$!")
for _ in $(seq 100); do sinfo -h -o %t 2>/dev/null | grep -q idle && break; sleep 0.2; done
sinfo -h -o %t | grep -q idle || { fail "slurm did not start: $(tail -5 "$S"/log/*.log)"; exit 1; }

mkdir photos settings
convert -size 1600x1200 plasma:fractal -depth 8 photos/p0.png
for i in $(seq 1 19); do cp photos/p0.png "photos/p$i.png"; done
head -c 200 photos/p0.png >photos/cut.png

# The README's recipe, with this test's settings folder: an array of 4.
recipe() {  # ARRAY-OPTIONS...
  sbatch --parsable -o "$WORK/job-%A-%a.out" "$@" --wrap "exec '$ROOT/run' apply photos -d gridded -n -q \
    --dir settings --shard \"\$SLURM_ARRAY_TASK_ID/4\" --report gridded.jsonl"
}
exit_codes() { scontrol show job "$1" | sed -n 's/.* ExitCode=\([0-9]*\):.*/\1/p' | sort | tr '\n' ' '; }

job="$(recipe --wait --array=1-4)" || true
codes="$(exit_codes "$job")"
[ "$codes" = "0 0 0 1 " ] || fail "the array's exit codes: $codes, not one failed share (the cut image): $(cat job-*.out)"
[ "$(find gridded -name 'p*.png' | wc -l)" -eq 20 ] || fail "$(find gridded -name 'p*.png' | wc -l) of 20 outputs"
[ "$(wc -l <gridded.jsonl)" -eq 21 ] || fail "the report holds $(wc -l <gridded.jsonl) lines, not 21"
[ "$(grep -c '"status":"written"' gridded.jsonl)" -eq 20 ] || fail "not 20 written lines: $(cat gridded.jsonl)"

# Cancelled while it works, then the recipe again with the cut image gone.
# The 20 images take a share a second or two, less than scancel can take to
# reach it: with 80 the shares are surely still at work when it does.
rm -rf gridded gridded.jsonl photos/cut.png
for i in $(seq 20 79); do cp photos/p0.png "photos/p$i.png"; done
job="$(recipe --array=1-4)"
for _ in $(seq 300); do [ "$(find gridded -name 'p*.png' 2>/dev/null | wc -l)" -ge 2 ] && break; sleep 0.1; done
scancel "$job"
for _ in $(seq 300); do squeue -h -j "$job" 2>/dev/null | grep -q . || break; sleep 0.2; done
left="$(find gridded -name '.*' 2>/dev/null || true)"
[ -z "$left" ] || fail "the cancelled array left $left"
grep -q 'qrlhost: interrupted' job-"$job"-*.out || fail "no share of the cancelled array says it was interrupted: $(cat job-"$job"-*.out)"
job="$(recipe --wait --array=1-4)" || true
codes="$(exit_codes "$job")"
[ "$codes" = "0 0 0 0 " ] || fail "run again after the cancel, the array's exit codes: $codes: $(cat job-"$job"-*.out)"
[ "$(find gridded -name 'p*.png' | wc -l)" -eq 80 ] || fail "after the cancel and again, $(find gridded -name 'p*.png' | wc -l) of 80"
[ -z "$(find gridded -name '.*')" ] || fail "hidden files left: $(find gridded -name '.*')"

if [ "$failures" -eq 0 ]; then echo "slurm array: 1 passed, 0 failed"; else echo "slurm array: 0 passed, 1 failed"; exit 1; fi
