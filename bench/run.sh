#!/usr/bin/env bash
# Measures Strivela as its user meets it: the built viewer is launched on generated comics of
# 1800x2700 JPEG pages (20 and 300 pages) on a private X screen, beside other viewers, and the
# screen is timed through the X server's damage events. Prints the time to the first page
# (first and final picture), the page-turn times and the peak memory, as tables.
#
#   bench/run.sh [--reps N] [--peers feh,evince] [other options of shared/bench/peers.sh]
#
# Compare figures only within one run, as ratios: absolute times differ between machines.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
harness="$here/../shared/bench/peers.sh"
[ -x "$harness" ] || { echo "the benchmark harness is missing: $harness" >&2; exit 1; }

packages=(xvfb ratpoison dbus dbus-x11 hyperfine libjpeg-turbo-progs unzip imagemagick zip gcc
          libx11-dev libxdamage-dev libxtst-dev x11-xserver-utils x11-apps feh evince)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target strivela >/dev/null

peers=feh,evince
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --peers) peers=$2; shift 2;;
    *) args+=("$1"); shift;;
  esac
done
exec "$harness" --peers "$peers" --reps 3 "${args[@]}" \
  --viewer "$here/build/src/strivela {file}" --name strivela --key Page_Down
