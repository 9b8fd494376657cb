#!/usr/bin/env bash
# Measures Strivela as its user meets it: the built viewer is launched on generated comics of
# 1800x2700 JPEG pages (20 and 300 pages) on a private X screen, beside other viewers, and the
# screen is timed through the X server's damage events. Prints the time to the first page
# (first and final picture), the page-turn times and the peak memory, as tables.
#
#   bench/run.sh [--reps N] [--peers feh,evince] [--long] [--djvu] [other options of shared/bench/peers.sh]
#
#   --long   adds a 2000-page CBZ and a CBZ of about 1 GiB (bench/gen_long.sh) to the 20- and
#            300-page ones; page turns are then timed on the 2000-page one
#   --djvu   adds a 300-page DjVu book of 300-dpi text pages (bench/gen_djvu_book.sh), opened by
#            Strivela and by evince, beside the comics; the book is the same whatever the size
#            column says
#
# Compare figures only within one run, as ratios: absolute times differ between machines.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
harness="$here/../shared/bench/peers.sh"
[ -x "$harness" ] || { echo "the benchmark harness is missing: $harness" >&2; exit 1; }

packages=(xvfb ratpoison dbus dbus-x11 hyperfine libjpeg-turbo-progs unzip imagemagick zip gcc
          libx11-dev libxdamage-dev libxtst-dev x11-xserver-utils x11-apps feh evince djvulibre-bin)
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
comics=/tmp/peerbench/comics
long=0
djvu=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --peers) peers=$2; shift 2;;
    --comics) comics=$2; shift 2;;
    --long) long=1; shift;;
    --djvu) djvu=1; shift;;
    *) args+=("$1"); shift;;
  esac
done
mkdir -p "$comics"
viewer="$here/build/src/strivela"
cases=()
extra=()
if [ "$long" = 1 ]; then
  pages=$("$here/bench/gen_long.sh" -n 2000 -o "$comics")
  gib=$("$here/bench/gen_long.sh" --size-mb 1024 -o "$comics")
  cases=(--sizes "20,300,$pages,$gib" --turn-size "$pages")
fi
if [ "$djvu" = 1 ]; then
  "$here/bench/gen_djvu_book.sh" -n 300 -o "$comics/djvu" >&2
  book="$comics/djvu/book300.djvu"
  # evince as the harness sets it up for comics: one page at a time, fitted whole.
  evince_setup='mkdir -p "$HOME/.config/glib-2.0/settings" && printf "[org/gnome/evince/default]\nsizing-mode=%s\ncontinuous=false\n" "fit-page" > "$HOME/.config/glib-2.0/settings/keyfile"'
  extra+=(--viewer "$viewer $(printf '%q' "$book")" --name strivela-djvu --key Page_Down
          --viewer "env GSETTINGS_BACKEND=keyfile evince $(printf '%q' "$book")" --name evince-djvu --key Page_Down
          --setup "$evince_setup")
fi
exec "$harness" --peers "$peers" --reps 3 --comics "$comics" "${cases[@]}" "${args[@]}" \
  --viewer "$viewer {file}" --name strivela --key Page_Down "${extra[@]}"
