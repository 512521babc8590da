# Sourced by ./run: the Wine prefix qrlhost runs in for apply and options,
# one per machine. A prefix is one Windows machine (its wineserver holds the
# processes, their handles and locks); a checkout several machines share
# (a network folder) gives each machine a prefix of its own, copied from the
# checkout's on its first run there. Uses run's WINE_ROOT.

# This machine's identity: /etc/machine-id, or the host name without one.
machine_id() {
  local id=""
  [ -r /etc/machine-id ] && id="$(tr -dc '0-9a-f' </etc/machine-id | head -c 32)"
  [ -n "$id" ] || id="$(hostname | tr -c 'A-Za-z0-9.-' '_')"
  printf '%s' "$id"
}

# Sets HOST_PREFIX. The checkout's own prefix (build/windows/wine/d24) is
# the machine's that first ran qrlhost in it, as its mark says (a link made
# in one step, so two machines never both take it); another machine's is
# build/windows/wine/machines/ID, made whole under another name and moved
# into place, so that jobs starting at once on one machine never see half
# of one. A checkout where no prefix of this machine's can be made is
# refused in words.
host_prefix() {
  local id mark="$WINE_ROOT/d24/.wz-machine"
  id="$(machine_id)"
  ln -s "$id" "$mark" 2>/dev/null || true
  if [ "$(readlink "$mark" 2>/dev/null)" = "$id" ]; then
    HOST_PREFIX="$WINE_ROOT/d24"
    return
  fi
  HOST_PREFIX="$WINE_ROOT/machines/$id"
  [ -f "$HOST_PREFIX/.wz-ready" ] && return
  local own="$HOST_PREFIX.$$.tmp"
  if ! { mkdir -p "$WINE_ROOT/machines" && rm -rf "$own" && cp -a "$WINE_ROOT/d24" "$own" && rm -f "$own/.wz-machine" &&
    touch "$own/.wz-ready"; } 2>/dev/null; then
    rm -rf "$own" 2>/dev/null || true
    echo "run: this checkout's Wine prefix is machine $(readlink "$mark")'s, and no prefix of this machine ($id) can be made in $WINE_ROOT/machines; give this machine a checkout of its own, or one it can write" >&2
    exit 1
  fi
  mv -T "$own" "$HOST_PREFIX" 2>/dev/null || rm -rf "$own"
}
