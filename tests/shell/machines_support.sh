# Simulated machines for the shell tests, sourced after shell_support.sh
# (ROOT, WORK) by a test running as root in a mount namespace of its own.
# A machine is a network namespace (one veth pair to this one, addresses
# 10.X.I.1 here and 10.X.I.2 there), and in it a PID and mount namespace
# (and UTS: its host name is NAME) whose first process is its sshd; a
# private /run, /tmp and home folder (/root), and its own /etc/machine-id. Killing that first process ends every process of the
# machine at once. Only what these functions started is ever killed, by
# its id.

declare -A MACHINE_PIDS=()
MACHINES_NET="10.$((200 + $$ % 50))"
MACHINES_SSH="ssh -F $WORK/machines/ssh_config"

# The machine's id as ./run reads it: its own /etc/machine-id, fixed for
# each name so that its Wine prefix is made once and found again by later
# runs of the test; on a system without that file, its host name (each
# machine has a UTS namespace of its own too).
machine_id_of() {
  if [ -e /etc/machine-id ]; then printf '5eed00000000000000000000%08x' "$(cksum <<<"$1" | cut -d' ' -f1)"; else printf '%s' "$1"; fi
}

# The machine's Wine temporary folder (its prefix is ./run's, by its id).
machine_temp() { printf '%s' "$ROOT/build/windows/wine/machines/$(machine_id_of "$1")/drive_c/users/root/Temp"; }

# The private settings folders and anything else of qrlhost's in the
# machines' temporary folders.
# A machine's prefix is a copy of the checkout's, whose temporary folder may
# hold what earlier runs on this machine left (another test's killed runs):
# those are the copy's, not the machines'.
inherited_temp() {
  (cd "$ROOT/build/windows/wine/d24/drive_c/users/root/Temp" 2>/dev/null && ls -A | grep '^qrlhost-') || true
}
MACHINES_INHERITED="$(inherited_temp)"

machine_temp_leftovers() {
  local name
  for name in "$@"; do
    [ -d "$(machine_temp "$name")" ] || continue
    (cd "$(machine_temp "$name")" && ls -A | grep '^qrlhost-' | grep -vxF -e "${MACHINES_INHERITED:-/}" |
      sed "s|^|$name: |") || true
  done
}

# Keys for sshd and for this machine's ssh, and the client's settings.
make_keys() {
  mkdir -p "$WORK/machines"
  ssh-keygen -q -t ed25519 -N '' -f "$WORK/machines/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$WORK/machines/client_key"
  cp "$WORK/machines/client_key.pub" "$WORK/machines/authorized_keys"
  : >"$WORK/machines/ssh_config"
}

# Starts machine NAME, number I (1 to 250), and waits until its sshd
# answers. A machine started again keeps its name, address and id.
start_machine() {
  local name="$1" i="$2" ns="wzq$$-$1" here="wq$$h$2" there="wq$$m$2" files="$WORK/machines"
  if [ ! -e "/run/netns/$ns" ]; then
    ip netns add "$ns"
    ip link add "$here" type veth peer name "$there"
    ip link set "$there" netns "$ns"
    ip addr add "$MACHINES_NET.$i.1/24" dev "$here"
    ip link set "$here" up
    ip netns exec "$ns" ip addr add "$MACHINES_NET.$i.2/24" dev "$there"
    ip netns exec "$ns" ip link set "$there" up
    ip netns exec "$ns" ip link set lo up
    machine_id_of "$name" >"$files/$name.machine-id"
    cat >"$files/$name.sshd_config" <<CONFIG
ListenAddress $MACHINES_NET.$i.2
HostKey /run/wz/host_key
AuthorizedKeysFile /run/wz/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
CONFIG
    printf 'Host %s\n  HostName %s\n  User root\n  IdentityFile %s\n  IdentitiesOnly yes\n  BatchMode yes\n  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n  LogLevel ERROR\n' \
      "$name" "$MACHINES_NET.$i.2" "$files/client_key" >>"$files/ssh_config"
  fi
  ip netns exec "$ns" unshare --pid --kill-child --mount-proc --uts --propagation private bash -c '
    hostname "$2" && mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd /run/wz && mount --bind "$1" /run/wz &&
    { [ ! -e /etc/machine-id ] || mount --bind "/run/wz/$2.machine-id" /etc/machine-id; } && mount -t tmpfs tmpfs /tmp &&
    mount -t tmpfs tmpfs /root && exec /usr/sbin/sshd -D -e -f "/run/wz/$2.sshd_config"' machine "$files" "$name" 2>>"$files/$name.log" &
  MACHINE_PIDS[$name]=$!
  local _
  for _ in $(seq 100); do
    ssh_to "$name" true 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAILED: machine $name did not answer: $(cat "$files/$name.log")" >&2
  exit 1
}

ssh_to() { $MACHINES_SSH "$1" "$2"; }  # NAME COMMAND

# Every process of machine NAME killed at once (its first one, whose end
# ends its PID namespace).
kill_machine() {
  local pid="${MACHINE_PIDS[$1]:-}"
  [ -n "$pid" ] || return 0
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset "MACHINE_PIDS[$1]"
}

stop_all_machines() {
  local name
  for name in "${!MACHINE_PIDS[@]}"; do kill_machine "$name"; done
  for name in /run/netns/wzq$$-*; do
    [ -e "$name" ] && ip netns del "${name##*/}"
  done
  return 0
}

# The README's recipe's two machines, alpha and beta, sharing this checkout
# at /opt/wz_qrl and a folder WORK/srv at /srv, as NFS would give (in this
# mount namespace, which the caller's is), with a home folder for GNU
# parallel at WORK/home.
start_two_machines() {
  make_keys
  mkdir -p /srv "$WORK/srv/photos" "$WORK/home/.parallel"
  mount --bind "$WORK/srv" /srv
  mount -t tmpfs tmpfs /opt
  mkdir /opt/wz_qrl
  mount --bind "$ROOT" /opt/wz_qrl
  touch "$WORK/home/.parallel/will-cite"
  start_machine alpha 1
  start_machine beta 2
}
