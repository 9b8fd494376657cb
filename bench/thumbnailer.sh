#!/usr/bin/env bash
# Times the cover thumbnailer as a file manager calls it (-s 256) on generated comics of
# 1800x2700 JPEG pages: a 1-page CBZ, a 300-page CBZ and the 300 pages as a folder, each against
# decoding its one page. Prints the mean and spread per input, from hyperfine.
#
#   bench/thumbnailer.sh [--runs N] [--comics DIR]
#
# The comics are made once by ../shared/bench/gen_comic.sh into DIR (/tmp/peerbench/comics).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=10
comics=/tmp/peerbench/comics
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --comics) comics=$2; shift 2;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
command -v hyperfine >/dev/null || { echo "need hyperfine: apt-get install hyperfine" >&2; exit 1; }
generator="$here/../shared/bench/gen_comic.sh"
for n in 1 300; do
  [ -s "$comics/c$n.cbz" ] || "$generator" -n "$n" -o "$comics" >/dev/null
done

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target strivela-thumbnailer >/dev/null
thumbnailer="$here/build/src/strivela-thumbnailer"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

hyperfine --warmup 2 --runs "$runs" --style basic --export-markdown "$out/table.md" \
  -n "1-page CBZ" "$thumbnailer -s 256 $comics/c1.cbz $out/a.png" \
  -n "300-page CBZ" "$thumbnailer -s 256 $comics/c300.cbz $out/b.png" \
  -n "300-page folder" "$thumbnailer -s 256 $comics/c300 $out/c.png" >/dev/null
cat "$out/table.md"
