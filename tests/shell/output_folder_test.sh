#!/usr/bin/env bash
# An output folder that takes no new files is one stop before the first
# image, in words that say why: a folder made immutable (what a read-only
# folder is to root), a read-only disk, a full disk. Nothing is written and
# nothing is left in it. Usage: output_folder_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

MOUNTS=()
clean_up() {
  chattr -i "$WORK/frozen" "$WORK/done" 2>/dev/null || true
  for mount in "${MOUNTS[@]}"; do umount "$mount" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap clean_up EXIT

mkdir -p photos settings frozen readonly full
for i in $(seq 8); do qrlhost demo -q "photos/p$i.png" --cell $((i + 2)) --dir settings; done
chattr +i frozen
mount -t tmpfs -o ro,size=256k tmpfs readonly && MOUNTS+=("$WORK/readonly") || fail "cannot mount a read-only tmpfs"
mount -t tmpfs -o size=64k tmpfs full && MOUNTS+=("$WORK/full") || fail "cannot mount a small tmpfs"
dd if=/dev/zero of=full/filler bs=4k count=64 2>/dev/null || true  # until the disk is full

while read -r folder words; do
  status=0
  qrlhost apply photos -d "$folder" --dir settings 2>err || status=$?
  [ "$status" -eq 1 ] || fail "$folder: status $status, not 1: $(cat err)"
  [ "$(wc -l <err)" -eq 1 ] || fail "$folder: not one line: $(cat err)"
  grep -q "^qrlhost: cannot write into the output folder $folder.*$words" err || fail "$folder: not in words ($words): $(cat err)"
  [ -z "$(find "$folder" -name '*.png' -o -name '.*.tmp')" ] || fail "$folder: holds $(ls -A "$folder")"
done <<'LIST'
frozen access is denied: the folder or its disk is read-only
readonly access is denied: the folder or its disk is read-only
full the disk is full
LIST

# Run again with -n over outputs all there in a folder made read-only since:
# nothing to write, status 0.
qrlhost apply photos -d done --dir settings -q
chattr +i done
status=0
qrlhost apply photos -d done --dir settings -n 2>err || status=$?
chattr -i done
[ "$status" -eq 0 ] || fail "-n over a complete read-only folder: status $status: $(cat err)"
grep -q "0 written, 8 already there" err || fail "-n over a complete read-only folder: $(cat err)"

if [ "$failures" -eq 0 ]; then echo "output folder: 1 passed, 0 failed"; else echo "output folder: 0 passed, 1 failed"; exit 1; fi
