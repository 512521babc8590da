#!/usr/bin/env bash
# The English and Japanese guides' examples of qrlhost, run in order as a
# user types them in a fresh folder with photo.jpg, photo.png and
# C:\Pictures\*.jpg: every line succeeds and writes files of its own, none
# another line's. The dialog's line (qrlhost options) waits for a person and
# is left out; the dialog has tests of its own. Usage:
# guide_examples_test.sh CHECKOUT
set -euo pipefail
source "$(dirname "$0")/shell_support.sh" "$1"
cd "$WORK"

# C:\Pictures of the prefix, with two photos of this test's own, which go
# again (and the folder, if the test made it).
pictures="$ROOT/build/windows/wine/d24/drive_c/Pictures"
made_pictures=0
own="guide-example-$$"
clean_up() {
  rm -f "$pictures/$own-a.jpg" "$pictures/$own-b.JPG"
  [ "$made_pictures" -eq 0 ] || rmdir "$pictures" 2>/dev/null || true
  rm -rf "$WORK"
}
trap clean_up EXIT
if [ ! -e "$pictures" ]; then mkdir "$pictures"; made_pictures=1; fi

for guide in docs/README.en.md docs/README.ja.md; do
  # The lines of the guide's block of qrlhost commands.
  mapfile -t lines < <(awk '/^```/{inside=!inside; next} inside && /^qrlhost apply /' "$ROOT/$guide")
  [ "${#lines[@]}" -ge 4 ] || { fail "$guide: ${#lines[@]} qrlhost apply lines found"; continue; }
  rm -rf run && mkdir run && cd run
  mkdir settings
  qrlhost demo -q photo.png --dir settings
  qrlhost demo -q photo.jpg --dir settings
  cp photo.jpg "$pictures/$own-a.jpg" && cp photo.jpg "$pictures/$own-b.JPG"
  number=0
  for line in "${lines[@]}"; do
    number=$((number + 1))
    before="$(find . -type f | sort)"
    status=0
    eval "$line" 2>err || status=$?
    [ "$status" -eq 0 ] || fail "$guide line $number ($line): status $status: $(cat err)"
    made="$(comm -13 <(echo "$before") <(find . -type f | sort) | grep -v '^./err$' || true)"
    [ -n "$made" ] || fail "$guide line $number ($line) made no new file: $(cat err)"
  done
  cd ..
done

if [ "$failures" -eq 0 ]; then echo "guide examples: 1 passed, 0 failed"; else echo "guide examples: 0 passed, 1 failed"; exit 1; fi
