# Shared by tests/fuzz/run and tests/fuzz/run-bounded (sourced, not run).
# Builds the libFuzzer targets over the portable core with clang and runs one.
#
#   settings_grid  settings-file bytes over a record, then the grid rule
#   bounded_int    edit text through ParseBoundedInt
#   pixel_pack     rows packed into the picker's surface line
#   picker_math    picker painting and tracking arithmetic
#
# Binaries, working corpora and crash inputs go to build/fuzz; the seeds in
# tests/fuzz/corpus/TARGET are read but never written.

FUZZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
FUZZ_SOURCE="$FUZZ_ROOT/tests/fuzz"
FUZZ_BUILD="$FUZZ_ROOT/build/fuzz"
FUZZ_TARGETS=(settings_grid bounded_int pixel_pack picker_math)

FUZZ_CXX="${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
FUZZ_FLAGS=(-std=c++17 -g -O1 -fno-omit-frame-pointer -Wall -Wextra
  -fsanitize=fuzzer,address,undefined,float-divide-by-zero -fno-sanitize-recover=all)

# The core files each target exercises.
fuzz_core_sources() {
  case "$1" in
    settings_grid) echo settings/settings.cpp plugin/grid.cpp plugin/grid_rows.cpp ;;
    bounded_int) echo options_dialog/bounded_int.cpp ;;
    pixel_pack) echo picker/pixel_pack.cpp ;;
    picker_math) echo picker/picker_geometry.cpp picker/picker_tracking.cpp picker/picker_colour.cpp colour/hsv.cpp ;;
    *) return 1 ;;
  esac
}

# The longest input worth trying: the fixed fields and the longest useful tail.
fuzz_max_len() {
  case "$1" in
    settings_grid) echo 128 ;;
    bounded_int) echo 96 ;;
    pixel_pack) echo 2048 ;;
    picker_math) echo 64 ;;
  esac
}

fuzz_is_target() {
  local t
  for t in "${FUZZ_TARGETS[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}

# Builds build/fuzz/TARGET when it is missing or older than anything it is
# made from.
fuzz_build() {
  local target="$1" binary="$FUZZ_BUILD/$1" sources
  if [ -z "$FUZZ_CXX" ]; then
    echo "fuzz: clang++ not found (install clang and libclang-rt-14-dev)" >&2
    return 1
  fi
  sources="$(fuzz_core_sources "$target")" || { echo "fuzz: no target $target" >&2; return 1; }
  mkdir -p "$FUZZ_BUILD"
  if [ -x "$binary" ]; then
    local stale
    stale="$(cd "$FUZZ_ROOT" && {
      find $sources "tests/fuzz/${target}_fuzz.cpp" tests/fuzz/targets.sh -newer "$binary"
      find tests/fuzz settings plugin options_dialog picker colour -maxdepth 1 -name '*.h' -newer "$binary"
    } 2>/dev/null | head -1)"
    [ -z "$stale" ] && return 0
  fi
  echo "fuzz: building $target" >&2
  (cd "$FUZZ_ROOT" && "$FUZZ_CXX" "${FUZZ_FLAGS[@]}" -I. -Itests/fuzz "tests/fuzz/${target}_fuzz.cpp" $sources \
    -o "$binary.tmp") && mv "$binary.tmp" "$binary"
}

# Runs one built target for SECONDS. Prints "TARGET: N runs in S s" and
# fails when the fuzzer stops on a crash, a sanitizer report or a failed check.
fuzz_run() {
  local target="$1" seconds="$2"
  local work="$FUZZ_BUILD/corpus/$target" log="$FUZZ_BUILD/$target.log"
  mkdir -p "$work" "$FUZZ_BUILD/artifacts"
  local status=0
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}" \
    "$FUZZ_BUILD/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len="$(fuzz_max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$FUZZ_BUILD/artifacts/$target-" \
      "$work" "$FUZZ_SOURCE/corpus/$target" >"$log" 2>&1 || status=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -ne 0 ] || grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|check failed at' "$log"; then
    echo "$target: FAILED (exit $status); log $log" >&2
    grep -E -A30 'runtime error:|ERROR:|check failed at|Test unit written' "$log" | head -60 >&2
    return 1
  fi
  echo "$target: ${runs:-?} runs in $seconds s"
}
