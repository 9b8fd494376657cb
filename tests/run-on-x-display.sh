#!/usr/bin/env bash
# Runs a test program on a private X screen with a window manager, as on a reader's desktop:
# focus, activation, menus and dialogs then go through a real X server instead of Qt's
# offscreen platform, which hands the focus over at once and never grabs the keyboard.
#   tests/run-on-x-display.sh PROGRAM [ARGUMENTS...]
# Needs Xvfb, xauth, xprop, xdotool and openbox (or ratpoison); tools/deps.sh installs them.
set -euo pipefail

missing=()
for tool in Xvfb xauth xprop xdotool; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if command -v openbox >/dev/null; then
  wm=openbox
elif command -v ratpoison >/dev/null; then
  wm=ratpoison
else
  missing+=(openbox)
fi
if ((${#missing[@]})); then
  echo "Not installed: ${missing[*]} (tools/deps.sh installs them)" >&2
  exit 1
fi

scratch=$(mktemp -d)
server=
manager=
program=
finish() {
  # Every step, whatever the one before returned (a killed process's status is a failure).
  set +e
  for pid in $program $manager $server; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
}
trap finish EXIT
# Stopped from outside (a test's time running out), the program and the screen go too.
trap 'exit 143' TERM
trap 'exit 130' INT

# Only holders of the cookie reach the screen. The server takes every cookie of its file,
# whatever display the entry names; the clients' entry names the display the server chose.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$scratch/server" "$scratch/client"
xauth -q -f "$scratch/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
# -displayfd: the server takes a free display itself and writes its number once it accepts
# clients, so runs side by side never meet.
Xvfb -displayfd 3 -auth "$scratch/server" -nolisten tcp -screen 0 1280x1024x24 \
  3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
for _ in $(seq 600); do
  [ -s "$scratch/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "The X server did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")"
export XAUTHORITY=$scratch/client
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

# The window manager reads nothing of the user's own settings.
XDG_CONFIG_HOME=$scratch/config HOME=$scratch "$wm" >"$scratch/wm.log" 2>&1 &
manager=$!
wm_ready() {
  if [ "$wm" = openbox ]; then
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  else
    # A command sent before ratpoison listens waits for ever for its answer.
    timeout 2 ratpoison -c version >/dev/null 2>&1
  fi
}
for _ in $(seq 600); do
  wm_ready && break
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.1
done
if ! wm_ready; then
  echo "The window manager did not start:" >&2
  cat "$scratch/wm.log" >&2
  exit 1
fi

# The sanitized run loads the X libraries too, whose own faults tools/asan.supp names.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$(cd "$(dirname "$0")/.." && pwd)/tools/asan.supp"
fi
export QT_QPA_PLATFORM=xcb
# Qt's own dialogs, whatever desktop the machine's session names.
unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
# Waited for in the background, so that a signal to stop is taken at once.
"$@" &
program=$!
status=0
wait "$program" || status=$?
program=
exit "$status"
