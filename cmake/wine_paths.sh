# Sourced by ./run: the arguments of `./run apply` and `./run options` as
# qrlhost under Wine takes them. Linux paths become Windows paths, spelled
# as the user typed them where Wine's drive Z: allows, and qrlhost's own
# list of options says which values are paths. Uses run's ROOT, CALLER_DIR,
# WINE_ROOT, WINE, WINESERVER, HOST_EXE, wine_env and host_prefix.

# A Linux path as Wine's drive Z: spells it (Z: is the Unix root in every
# prefix), without starting Wine the way winepath does.
z_path() {
  local path="$1"
  [ "${path#/}" != "$path" ] || path="$CALLER_DIR/$path"
  path="$(realpath -m -- "$path")"
  printf 'Z:%s' "${path//\//\\}"
}

# Wine starts in the caller's folder, which it reaches through Z: (unless
# the folder is inside a prefix's own drive C:). There a path is passed as
# the user typed it, relative or absolute, so that qrlhost's messages name
# files the way the user did and can be pasted back into the shell; a
# Windows path takes either slash, and an absolute Unix path is one from the
# root of the current drive, Z:.
KEEP_SPELLING=1
case "$CALLER_DIR/" in "$WINE_ROOT"/*) KEEP_SPELLING=0 ;; esac
# A folder gets a trailing slash, so that the names qrlhost makes in it
# read out/demo.png rather than out\demo.png.
windows_path() {
  [ -n "$1" ] || return 0  # an empty value stays empty: qrlhost says what is wrong with it
  [ "$1" != "-" ] || { printf -- '-'; return; }  # standard input or output
  if [ "$KEEP_SPELLING" -eq 0 ]; then z_path "$1"; return; fi
  case "$1" in
    */ | *\\*) printf '%s' "$1" ;;
    /*) if [ -d "$1" ]; then printf '%s/' "$1"; else printf '%s' "$1"; fi ;;
    *) if [ -d "$CALLER_DIR/$1" ]; then printf '%s/' "$1"; else printf '%s' "$1"; fi ;;
  esac
}

# A folder's path as windows_path gives it, always ending in a separator:
# qrlhost names the files it makes in the folder with the folder's own kind
# of slash, even when the folder does not exist yet.
folder_path() {
  local path
  path="$(windows_path "$1")"
  case "$path" in
    "" | */ | *\\) printf '%s' "$path" ;;
    *) if [ "$KEEP_SPELLING" -eq 1 ]; then printf '%s/' "$path"; else printf '%s\\' "$path"; fi ;;
  esac
}

# The prefix's wineserver and Wine's own programs (services, devices),
# unless they run already, started with none of this process's files. Those
# Wine starts itself with the first program keep its standard output and
# error open until they end, seconds after the last program, and an ssh
# session (a GNU parallel job on another machine) lasts until then.
start_wineserver() {
  if WINEPREFIX="$HOST_PREFIX" "$WINESERVER" </dev/null >/dev/null 2>&1; then
    WINEPREFIX="$HOST_PREFIX" "$WINE" "$HOST_EXE" --version </dev/null >/dev/null 2>&1 || true
  fi
}

# The stand-in host under Wine with the project's prefix; its exit status
# is this script's.
run_host() {
  wine_env
  if [ "$KEEP_SPELLING" -eq 1 ]; then cd "$CALLER_DIR"; else cd /; fi
  host_prefix
  start_wineserver
  exec env WINEPREFIX="$HOST_PREFIX" "$WINE" "$HOST_EXE" "$@"
}

# The same for a run that a scheduler or a closed terminal may stop. Under
# Wine nothing of qrlhost's sees SIGTERM or SIGHUP (the process just ends,
# leaving what it was writing), while SIGINT reaches it as Ctrl+C, which
# removes the partial output and the private settings folder and sums up.
# So the Wine process ignores TERM and HUP (a scheduler signals every
# process of the job, this script among them), this script passes each of
# INT, TERM and HUP on to it as SIGINT, and then exits as the signal it got
# would have it: 143 for TERM, 129 for HUP, qrlhost's own 130 for INT.
pass_interruption() { [ -z "$1" ] || kill -INT "$1" 2>/dev/null || true; }
run_host_stoppable() {
  wine_env
  if [ "$KEEP_SPELLING" -eq 1 ]; then cd "$CALLER_DIR"; else cd /; fi
  local pid="" status caught="" signalled=0
  trap 'caught=143; signalled=1; pass_interruption "$pid"' TERM
  trap 'caught=129; signalled=1; pass_interruption "$pid"' HUP
  trap 'signalled=1; pass_interruption "$pid"' INT
  host_prefix
  start_wineserver
  # A signal while Wine was being started: qrlhost has made nothing, and
  # is not started.
  [ "$signalled" -eq 0 ] || exit "${caught:-130}"
  # A job started with & would get /dev/null as its input and SIGINT
  # ignored: <&0 and --default-signal keep both as they were.
  env --ignore-signal=TERM,HUP --default-signal=INT WINEPREFIX="$HOST_PREFIX" "$WINE" "$HOST_EXE" "$@" <&0 &
  pid=$!
  [ "$signalled" -eq 0 ] || pass_interruption "$pid"  # a signal came before the id was known
  while :; do
    status=0
    wait "$pid" || status=$?
    # A trap cuts the wait short while the process runs on: wait again.
    [ "$status" -gt 128 ] && kill -0 "$pid" 2>/dev/null || break
  done
  exit "${caught:-$status}"
}

# Which of qrlhost's options take a value, and which of those values name a
# file or a folder, as qrlhost itself lists them (`qrlhost --option-kinds`,
# lines such as "file -o --output", "folder -d --out-dir" and "value
# --cell"). The list is asked for once for each build of qrlhost.exe.
declare -A FILE_OPTIONS=() FOLDER_OPTIONS=() VALUE_OPTIONS=()
load_option_kinds() {
  local list="$ROOT/build/windows/option-kinds.txt" kind names name
  if [ ! -s "$list" ] || [ "$HOST_EXE" -nt "$list" ]; then
    wine_env
    # A file of this process's own: several ./run apply may start at once
    # (GNU parallel's jobs), and each puts a whole list in place.
    local own="$list.$$.tmp"
    host_prefix
    start_wineserver
    if ! WINEPREFIX="$HOST_PREFIX" "$WINE" "$HOST_EXE" --option-kinds | tr -d '\r' >"$own" ||
      ! grep -q '^folder ' "$own"; then
      rm -f "$own"
      echo "run: $HOST_EXE did not list its options (qrlhost --option-kinds)" >&2
      exit 1
    fi
    mv "$own" "$list"
  fi
  while read -r kind names; do
    for name in $names; do
      case "$kind" in
        file) FILE_OPTIONS[$name]=1 ;;
        folder) FOLDER_OPTIONS[$name]=1 ;;
        value) VALUE_OPTIONS[$name]=1 ;;
      esac
    done
  done <"$list"
}

# qrlhost's arguments with every file or folder argument turned into a Windows
# path: the values of the options that name files or folders (in any of
# their spellings: `-o FILE`, `--output FILE`, `--output=FILE`, `-oFILE`),
# and the positional arguments: files, folders, and patterns. A pattern the shell did not expand
# (quoted, or one that matched nothing) reaches qrlhost as a Windows pattern,
# which it expands itself. The other options' values (--cell 10x20, --colour
# white) stay as they are.
HOST_ARGS=()
# The path an option's value names, or nothing when the option names none.
option_path() {
  if [ -n "${FOLDER_OPTIONS[$1]:-}" ]; then folder_path "$2"; else windows_path "$2"; fi
}
is_path_option() { [ -n "${FILE_OPTIONS[$1]:-}" ] || [ -n "${FOLDER_OPTIONS[$1]:-}" ]; }
convert_host_args() {
  load_option_kinds
  HOST_ARGS=()
  local positional_only=0 arg name
  while [ "$#" -gt 0 ]; do
    arg="$1"
    shift
    if [ "$positional_only" -eq 1 ]; then
      HOST_ARGS+=("$(windows_path "$arg")")
      continue
    fi
    case "$arg" in
      --) positional_only=1; HOST_ARGS+=("$arg") ;;
      --*=*)
        name="${arg%%=*}"
        if is_path_option "$name"; then
          HOST_ARGS+=("$name=$(option_path "$name" "${arg#*=}")")
        else
          HOST_ARGS+=("$arg")
        fi ;;
      -*)
        if is_path_option "$arg"; then
          HOST_ARGS+=("$arg")
          if [ "$#" -gt 0 ]; then HOST_ARGS+=("$(option_path "$arg" "$1")"); shift; fi
        elif [ -n "${VALUE_OPTIONS[$arg]:-}" ]; then
          HOST_ARGS+=("$arg")
          if [ "$#" -gt 0 ]; then HOST_ARGS+=("$1"); shift; fi
        elif [ "${arg:1:1}" != "-" ] && is_path_option "${arg:0:2}"; then  # -oFILE
          HOST_ARGS+=("${arg:0:2}$(option_path "${arg:0:2}" "${arg:2}")")
        else
          HOST_ARGS+=("$arg")
        fi ;;
      *) HOST_ARGS+=("$(windows_path "$arg")") ;;
    esac
  done
}
