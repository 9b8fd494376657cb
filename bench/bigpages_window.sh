#!/usr/bin/env bash
# Peak memory of the real viewer with very large pages: the window (build/src/strivela) on a
# private X screen opens a folder holding a large page and an ordinary one, and VmHWM is read
# from /proc after the large page is drawn, after scrolling through it and after turning to the
# next page and back, and after the page is copied to the clipboard and turned a quarter. Cases: the 800x50000 PNG strip fitted to the width, the 12000x16000 JPEG
# page fitted to the width and at 100 %.
#
#   bench/bigpages_window.sh [--display :82] [--shots DIR] [--pages DIR]
#
# The pages are made by strivela_bigpages in DIR (/tmp/strivela-bigpages) when missing. With
# --shots, a screenshot of the screen is kept after the scrolling of each case.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
display=:82
shots=
pages=/tmp/strivela-bigpages
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=$2; shift 2;;
    --shots) shots=$2; shift 2;;
    --pages) pages=$2; shift 2;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
for tool in Xvfb xdotool openbox import; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (apt-get install xvfb xdotool openbox imagemagick)" >&2; exit 1; }
done
cmake --build "$here/build" --target strivela strivela_bigpages -j2 >/dev/null
viewer=$here/build/src/strivela
[ -f "$pages/strip_800x50000.png" ] && [ -f "$pages/page_12000x16000.jpg" ] \
  || "$here/build/bench/strivela_bigpages" --dir "$pages" >/dev/null

work=$(mktemp -d /tmp/strivela-bigwindow.XXXXXX)
xserver=
trap 'kill $xserver 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $xserver 2>/dev/null || true; rm -rf "$work"' EXIT

peak() { awk '/VmHWM/ {printf "%d", $2 / 1024}' "/proc/$1/status"; }
rss() { awk '/VmRSS/ {printf "%d", $2 / 1024}' "/proc/$1/status"; }
# The viewer is idle when its CPU time stops moving for a while: every decode is done.
settle() {
  local pid=$1 last=-1 now same=0
  for _ in $(seq 600); do
    now=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    if [ "$now" = "$last" ]; then same=$((same + 1)); [ $same -ge 5 ] && return 0; else same=0; fi
    last=$now
    sleep 0.1
  done
}

# case NAME PAGE ZOOM ZOOMVALUE
run_case() {
  local name=$1 page=$2 zoom=$3 zoomvalue=$4
  local folder=$work/$name
  mkdir -p "$folder" "$work/cfg-$name/Halvik_Programming"
  ln -s "$page" "$folder/p01.${page##*.}"
  [ -f "$work/p02.jpg" ] || convert -size 1800x2700 gradient:white-steelblue -quality 90 "$work/p02.jpg"
  cp "$work/p02.jpg" "$folder/p02.jpg"
  printf '[Strivela]\nwindowx=0\nwindowy=0\nwindowwidth=1920\nwindowheight=1040\nwindowmax=1\nzoom=%s\nzoomvalue=%s\nresumereading=0\n' \
    "$zoom" "$zoomvalue" >"$work/cfg-$name/Halvik_Programming/Strivela.conf"
  XDG_CONFIG_HOME=$work/cfg-$name XDG_STATE_HOME=$work/state-$name "$viewer" "$folder" >/dev/null 2>&1 &
  local pid=$!
  sleep 1
  settle $pid
  local drawn; drawn=$(peak $pid)
  xdotool mousemove 900 600
  # Scrolls a long way down with the wheel, in bursts, as a reader does.
  for _ in $(seq 12); do xdotool click --repeat 40 --delay 5 5; sleep 0.3; done
  settle $pid
  [ -n "$shots" ] && import -window root "$shots/bigwindow-$name.png"
  local scrolled; scrolled=$(peak $pid)
  xdotool key Next; settle $pid
  xdotool key Prior; settle $pid
  local turned; turned=$(peak $pid)
  # Copy to the clipboard, then the page turned a quarter by the page bar's first turn button.
  xdotool key ctrl+c; settle $pid
  xdotool mousemove 273 75 click 1; settle $pid
  [ -n "$shots" ] && import -window root "$shots/bigwindow-$name-turned.png"
  local changed; changed=$(peak $pid)
  local now; now=$(rss $pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  printf '| %-24s | %10s | %13s | %17s | %17s | %10s |\n' "$name" "$drawn" "$scrolled" "$turned" "$changed" "$now"
}

echo "Peak memory (VmHWM, MiB) of the viewer at 1920x1080"
printf '| %-24s | %10s | %13s | %17s | %17s | %10s |\n' case drawn "scrolled" "turned and back" "copied, rotated" "RSS at end"
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' $(seq 26))" "------------" "---------------" "-------------------" "-------------------" "------------"
run_case strip-fit-width "$pages/strip_800x50000.png" 0 100
run_case huge-fit-width "$pages/page_12000x16000.jpg" 0 100
run_case huge-100 "$pages/page_12000x16000.jpg" 4 100
