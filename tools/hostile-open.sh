#!/usr/bin/env bash
# Opens every damaged and hostile sample in the sanitized viewer on a virtual screen, reads it
# the way a user would (End, Home, Page Down, Ctrl+C), answers any message box and closes the
# window. A sample fails when the viewer crashes, hangs, exits with an error, prints a sanitizer
# report, leaves a work folder in the temporary folder or writes beside the sample.
#
#   tools/hostile-open.sh [-s SHOTS_DIR] [-t SECONDS] [SAMPLE...]
#
# Without samples it takes every damaged_*, hostile_* and traversal_* file under
# $STRIVELA_FIXTURES (default ../shared/fixtures/real beside the project). Pictures are opened as a folder that
# holds only that picture; archives, DjVu and office files are opened directly. The viewer is
# build-asan/src/strivela (./test --sanitize configures that folder; build the strivela target).
# -s keeps a screenshot of each run after the keys; -t is the time each sample may take (60 s).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
viewer=${STRIVELA_VIEWER:-$here/build-asan/src/strivela}
fixtures=${STRIVELA_FIXTURES:-$here/../shared/fixtures/real}
shots=""
limit=60

while getopts "s:t:" opt; do
  case $opt in
    s) shots=$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd) ;;
    t) limit=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

install_missing() {
  local missing=() p
  for p in xvfb xauth xdotool x11-utils wmctrl openbox imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The whole run happens on one virtual screen with a window manager, so that the window's close
# button (WM_DELETE_WINDOW) and the focus of message boxes behave as on a desktop.
if [ -z "${STRIVELA_HOSTILE_INSIDE:-}" ]; then
  install_missing
  [ -x "$viewer" ] || { echo "No sanitized viewer at $viewer: build the strivela target in build-asan/" >&2; exit 2; }
  export STRIVELA_HOSTILE_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" ${shots:+-s "$shots"} -t "$limit" "$@"
fi

openbox >/dev/null 2>&1 &
wm_pid=$!
scratch=$(mktemp -d /tmp/hostile-open.XXXXXX)
logs=/tmp/hostile-open-logs
rm -rf "$logs"
cleanup() {
  kill "$wm_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# As in ./test --sanitize: any report ends the program at once and fails the sample. The X
# libraries that the offscreen test run never loads have suppressions of their own.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:allocator_may_return_null=1:suppressions=$here/tools/asan.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$here/tools/lsan.supp:print_suppressions=0
unset QT_QPA_PLATFORM

# The page endings of src/loading/PageExtensions.cpp.
is_picture() {
  case "${1,,}" in
    *.bmp|*.jpg|*.jpeg|*.jpe|*.png|*.gif|*.psd|*.psb|*.tif|*.tiff|*.webp|*.avif|*.heic|*.heif|*.jxl) return 0 ;;
  esac
  return 1
}

visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

# The main window is the first visible window of the viewer that is not a dialog.
main_window() {
  local w
  for w in $(visible_windows "$1"); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || { echo "$w"; return 0; }
  done
  return 1
}

dialogs() {
  local w
  for w in $(visible_windows "$1"); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
  done
  return 0
}

alive() { kill -0 "$1" 2>/dev/null; }

# Waits until COMMAND succeeds or the sample's time is up; polls a few times a second.
wait_until() {
  local deadline=$1
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

has_main_window() { main_window "$1" >/dev/null; }
has_dialog() { [ -n "$(dialogs "$1")" ]; }
gone() { ! alive "$1"; }

# Answers every message box of the viewer with Return, then Escape if it is still there.
answer_dialogs() {
  local pid=$1 w key
  for key in Return Escape Return Escape; do
    w=$(dialogs "$pid" | tail -n 1)
    [ -n "$w" ] || return 0
    dialog_seen=1
    [ -z "$shots" ] || [ -n "$dialog_shot" ] || { import -window root "$shots/$shot_name-message.png" 2>/dev/null || true; dialog_shot=1; }
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    xdotool key --window "$w" --clearmodifiers "$key" 2>/dev/null || true
    wait_until $((SECONDS + 3)) no_window "$w" || true
  done
}

no_window() { ! xdotool getwindowname "$1" >/dev/null 2>&1 || ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# A key to the main window; a message box that the key brings up within two seconds (a page
# that does not decode) is answered.
press() {
  local pid=$1 key=$2 w
  answer_dialogs "$pid"
  alive "$pid" || return 0
  w=$(main_window "$pid") || return 0
  xdotool windowactivate --sync "$w" 2>/dev/null || true
  xdotool key --window "$w" --clearmodifiers "$key" 2>/dev/null || true
  wait_until $((SECONDS + 2)) has_dialog "$pid" || true
  answer_dialogs "$pid"
}

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

run_sample() {
  local sample=$1 name started result detail=""
  name=$(basename "$sample")
  shot_name=${name%.*}
  dialog_seen=0
  dialog_shot=""
  local run=$scratch/$shot_name
  mkdir -p "$run/beside" "$run/tmp" "$run/config"
  # Qt makes a runtime folder in the temporary folder when the session has none.
  mkdir -m 700 -p "$run/runtime"
  cp "$sample" "$run/beside/"
  local target=$run/beside/$name
  is_picture "$name" && target=$run/beside
  local before
  before=$(listing "$run/beside")

  started=$SECONDS
  local deadline=$((SECONDS + limit))
  TMPDIR=$run/tmp XDG_CONFIG_HOME=$run/config XDG_RUNTIME_DIR=$run/runtime "$viewer" "$target" >"$run/stdout" 2>"$run/stderr" &
  local pid=$!

  if wait_until "$deadline" eval 'has_main_window $pid || has_dialog $pid || gone $pid'; then
    local key
    for key in End Home Page_Down ctrl+c End; do
      alive "$pid" || break
      ((SECONDS < deadline)) || break
      press "$pid" "$key"
    done
    [ -z "$shots" ] || ! alive "$pid" || import -window root "$shots/$shot_name.png" 2>/dev/null || true
    answer_dialogs "$pid"
    local w
    if alive "$pid" && w=$(main_window "$pid"); then
      wmctrl -i -c "$w" 2>/dev/null || true
    fi
    # Closing may bring up one more message; answer it and close again.
    until wait_until $((SECONDS + 5 < deadline ? SECONDS + 5 : deadline)) gone "$pid"; do
      ((SECONDS < deadline)) || break
      answer_dialogs "$pid"
      w=$(main_window "$pid") && wmctrl -i -c "$w" 2>/dev/null || true
    done
  fi

  local status=0
  if alive "$pid"; then
    result=HANG
    kill -TERM "$pid" 2>/dev/null || true
    wait_until $((SECONDS + 10)) gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    wait "$pid" || status=$?
    result=OK
  fi

  if grep -q -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$run/stderr"; then
    result=SANITIZER
    detail=$(grep -m1 -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$run/stderr")
  elif [ "$result" = OK ] && [ "$status" -ne 0 ]; then
    result=EXIT
    detail="status $status"
  fi
  if [ "$result" = OK ] && [ -n "$(ls -A "$run/tmp")" ]; then
    result=LEFTOVER
    detail="left in the temporary folder: $(ls -A "$run/tmp" | tr '\n' ' ')"
  fi
  if [ "$result" = OK ] && [ "$(listing "$run/beside")" != "$before" ]; then
    result=WROTE
    detail="the sample's folder changed"
  fi

  local message=""
  ((dialog_seen)) && message=" (message shown)"
  printf '%-44s %-9s %4ds%s%s\n' "$name" "$result" $((SECONDS - started)) "$message" "${detail:+  $detail}"
  if [ "$result" != OK ]; then
    failures=$((failures + 1))
    mkdir -p "$logs"
    cp "$run/stderr" "$logs/$shot_name.stderr"
  else
    rm -rf "$run"
  fi
}

samples=("$@")
if ((${#samples[@]} == 0)); then
  mapfile -t samples < <(find "$fixtures" -type f \( -name 'damaged_*' -o -name 'hostile_*' -o -name 'traversal_*' \) | sort)
fi

failures=0
total_started=$SECONDS
for sample in "${samples[@]}"; do
  run_sample "$sample"
done
echo "${#samples[@]} samples, $failures failed, $((SECONDS - total_started)) s"
((failures == 0)) || echo "The viewer's error output of each failure: $logs/"
((failures == 0))
