#!/usr/bin/env bash
# gen_djvu_book.sh - make a deterministic DjVu book of N generated 300-dpi text pages (2550x3300,
# US Letter), as a scanned book is made: each page drawn by ImageMagick, made bilevel and coded
# with cjb2; every 50th page is a grey plate coded with c44; djvm bundles them.
#
#   bench/gen_djvu_book.sh -n 300 -o /tmp/peerbench/djvu     # -> /tmp/peerbench/djvu/book300.djvu
# Options: -n PAGES (300)  -o OUTDIR (.)  -j JOBS (nproc)  --plates-every N (50; 0 for none)
# Needs: ImageMagick 6 (/usr/bin/convert), djvulibre-bin (cjb2, c44, djvm), the DejaVu fonts.
set -euo pipefail
N=300; OUT=.; JOBS=$(nproc); PLATES=50
while [ $# -gt 0 ]; do
  case "$1" in
    -n) N=$2; shift 2;;
    -o) OUT=$2; shift 2;;
    -j) JOBS=$2; shift 2;;
    --plates-every) PLATES=$2; shift 2;;
    -h|--help) sed -n '2,10p' "$0"; exit 0;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
CONVERT=/usr/bin/convert   # the real ImageMagick (a stand-in may shadow 'convert' in PATH)
[ -x "$CONVERT" ] || { echo "need ImageMagick: apt-get install imagemagick" >&2; exit 1; }
for tool in cjb2 c44 djvm; do
  command -v "$tool" >/dev/null || { echo "need $tool: apt-get install djvulibre-bin" >&2; exit 1; }
done
export MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
BOOK=$OUT/book$N.djvu
PAGES=$OUT/.book$N
mkdir -p "$PAGES"

# About 450 words a page, a sentence a line, drawn from a fixed list by a seeded generator:
# every page differs.
page_text() { # k
  awk -v k="$1" 'BEGIN {
    n = split("the of and to in a is that for it as was with be by on not he this are or his from at which " \
              "but have an they were had her all she there would their we him been has when who will more no " \
              "if out so said what up its about into than them can only other new some could time these two " \
              "may then do first any my now such like our over man me even most made after also did many before " \
              "must through back years where much your way well down should because each just those people how " \
              "page reader chapter river mountain winter letter garden morning window library history question", w, " ")
    srand(k * 7919 + 17); line = ""; words = 0
    while (words < 450) {
      word = w[int(rand() * n) + 1]; words++
      if (words % 13 == 1) word = toupper(substr(word, 1, 1)) substr(word, 2)
      line = line word (words % 13 == 0 ? ".\n" : " ")
    }
    printf "%s", line
  }'
}

make_page() { # k
  local k=$1 base
  base=$(printf '%s/p%04d' "$PAGES" "$k")
  [ -s "$base.djvu" ] && return 0
  if [ "$PLATES" -gt 0 ] && [ $((k % PLATES)) -eq 0 ]; then
    "$CONVERT" -seed "$k" -size 638x825 plasma:fractal -colorspace Gray -resize 2550x3300\! \
      -fill black -font DejaVu-Serif -pointsize 14 -density 300 -gravity south -annotate +0+120 "Plate $((k / PLATES))" \
      -depth 8 "$base.pgm"
    c44 -dpi 300 "$base.pgm" "$base.tmp.djvu"
  else
    # 11-point text at 300 dpi is 46 pixels high. The text is an argument: ImageMagick's usual
    # policy refuses to read text from a file.
    "$CONVERT" -size 2550x3300 xc:white -fill black -font DejaVu-Serif -pointsize 46 -interline-spacing 12 \
      -gravity northwest -annotate +220+260 "$(page_text "$k")" \
      -pointsize 42 -gravity south -annotate +0+150 "$k" \
      -threshold 50% "$base.pbm"
    cjb2 -dpi 300 "$base.pbm" "$base.tmp.djvu"
  fi
  rm -f "$base.pbm" "$base.pgm"
  mv "$base.tmp.djvu" "$base.djvu"
}
export -f make_page page_text; export PAGES CONVERT PLATES
seq 1 "$N" | xargs -P "$JOBS" -I{} bash -ec 'make_page {}'

rm -f "$BOOK"
djvm -c "$BOOK" $(ls "$PAGES"/p*.djvu | sort)
rm -rf "$PAGES"
echo "$BOOK: $N pages, $(du -k "$BOOK" | cut -f1) KB"
