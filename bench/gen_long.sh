#!/usr/bin/env bash
# gen_long.sh - make a very long comic from the pages ../shared/bench/gen_comic.sh makes (1800x2700
# JPEG): its 300 pages, in turn, as many times as it takes, so that neighbouring pages always
# differ. The pages are hard links, so the folder costs next to nothing; the CBZ is written in
# full, the same way gen_comic.sh writes its own (deflate, fixed times, name order).
#
#   bench/gen_long.sh -n 2000 -o /tmp/peerbench/comics        # -> comics/c2000/ and comics/c2000.cbz
#   bench/gen_long.sh --size-mb 1024 -o /tmp/peerbench/comics # -> comics/cN.cbz of about 1 GiB
# Prints the page count made last line, so a caller knows the name of a --size-mb comic.
# Options: -n PAGES  --size-mb MB  -o OUTDIR (.)  -j JOBS (nproc, for gen_comic.sh)
# Needs: what gen_comic.sh needs (ImageMagick 6, zip, the DejaVu fonts).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GEN_COMIC=$ROOT/../shared/bench/gen_comic.sh
N=; SIZE_MB=; OUT=.; JOBS=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    -n) N=$2; shift 2;;
    --size-mb) SIZE_MB=$2; shift 2;;
    -o) OUT=$2; shift 2;;
    -j) JOBS=$2; shift 2;;
    -h|--help) sed -n '2,12p' "$0"; exit 0;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
[ -n "$N" ] || [ -n "$SIZE_MB" ] || { echo "give -n PAGES or --size-mb MB" >&2; exit 2; }
[ -x "$GEN_COMIC" ] || { echo "the page generator is missing: $GEN_COMIC" >&2; exit 1; }
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
SOURCE=$OUT/c300
[ -s "$OUT/c300.cbz" ] || "$GEN_COMIC" -n 300 -o "$OUT" -j "$JOBS" >/dev/null
mapfile -t PAGES < <(ls "$SOURCE"/page*.jpg | sort)
COUNT=${#PAGES[@]}
[ "$COUNT" -gt 1 ] || { echo "no pages in $SOURCE" >&2; exit 1; }

if [ -n "$SIZE_MB" ]; then
  # As many pages as it takes to reach the size, the archive's own overhead aside.
  target=$((SIZE_MB * 1024 * 1024)); total=0; N=0
  while [ "$total" -lt "$target" ]; do
    total=$((total + $(stat -c %s "${PAGES[$((N % COUNT))]}"))); N=$((N + 1))
  done
fi

NAME=c$N
DIR=$OUT/$NAME
if [ ! -s "$OUT/$NAME.cbz" ]; then
  rm -rf "$DIR"; mkdir -p "$DIR"
  for ((k = 1; k <= N; k++)); do
    src=${PAGES[$(((k - 1) % COUNT))]}
    dst=$(printf '%s/page%05d.jpg' "$DIR" "$k")
    ln "$src" "$dst" 2>/dev/null || cp "$src" "$dst"
  done
  (cd "$DIR" && TZ=UTC touch -d '2020-01-01 00:00:00' page*.jpg)
  rm -f "$OUT/$NAME.cbz.tmp"
  # zip reads the names from its input: a command line of 2000 names is long for some shells.
  (cd "$DIR" && ls page*.jpg | sort | TZ=UTC zip -X -q -@ "$OUT/$NAME.cbz.tmp")
  mv "$OUT/$NAME.cbz.tmp" "$OUT/$NAME.cbz"
  TZ=UTC touch -d '2020-01-01 00:00:00' "$OUT/$NAME.cbz"
fi
echo "$OUT/$NAME.cbz: $N pages, $(du -m "$OUT/$NAME.cbz" | cut -f1) MB" >&2
echo "$N"
