#!/usr/bin/env bash
# The README's recipe for spreading one collection over several machines,
# run here on this one: GNU parallel cuts one list of images into shares
# (--pipe -N), and runs `./run apply --files-from -` on each share, two at a
# time on the local machine (-S 2/:, as --sshlogin names remote ones). Every
# image must be written once, and a broken one among them must give a
# non-zero exit status. Usage: parallel_apply_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"

# Seven inputs of different grids (so that no two outputs are alike), and
# one file cut short.
mkdir -p "$WORK/photos" "$WORK/settings"
cd "$WORK"
for cell in 3 4 5 6 7 8 9; do
  qrlhost demo -q "photos/p$cell.png" --cell "$cell" --dir settings
done
head -c 200 photos/p3.png >photos/broken.png
ls photos/*.png | sort >list.txt
[ "$(wc -l <list.txt)" -eq 8 ] || { echo "FAILED: qrlhost demo wrote $(wc -l <list.txt) of 7 inputs" >&2; exit 1; }

run_recipe() {  # LIST: the recipe over LIST, into gridded/; its status
  local status=0
  parallel --will-cite --pipe -N 3 -S 2/: "$ROOT/run" apply --files-from - -d gridded --dir settings \
    <"$1" 2>"$WORK/stderr" || status=$?
  return "$status"
}

status=0
run_recipe list.txt || status=$?
[ "$status" -ne 0 ] || fail "a broken image among the shares, and the status is 0"
for name in p3 p4 p5 p6 p7 p8 p9; do
  [ -s "gridded/$name.png" ] || fail "gridded/$name.png was not written: $(cat stderr)"
  written="$(grep -c "wrote gridded.$name.png" stderr || true)"
  [ "$written" -eq 1 ] || fail "gridded/$name.png was written $written times: $(cat stderr)"
done
[ ! -e gridded/broken.png ] || fail "the broken image left an output"
grep -q "cannot read photos.broken.png" stderr || fail "the broken image is not named: $(cat stderr)"

# The same shares without the broken image: status 0, and nothing written
# twice (each output exists now, and -y replaces it once).
grep -v broken list.txt >good.txt
rm -rf gridded
status=0
run_recipe good.txt || status=$?
[ "$status" -eq 0 ] || fail "seven good images, status $status: $(cat stderr)"
[ "$(ls gridded | wc -l)" -eq 7 ] || fail "gridded/ holds $(ls gridded | wc -l) files, not 7"

if [ "$failures" -eq 0 ]; then echo "parallel apply: 1 passed, 0 failed"; else echo "parallel apply: 0 passed, 1 failed"; exit 1; fi
