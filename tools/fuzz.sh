#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each named target, one after the other, for MINUTES minutes.
#   tools/fuzz.sh [-m MINUTES] [target...]      (all targets when none is named)
# Corpora are kept outside the project, in $STRIVELA_FUZZ_HOME (~/.cache/strivela-fuzz):
# <target>/ the corpus, seeds/<target>/ the starting files, crashes/<target>/ what crashed,
# hung or ran out of memory (and inputs slower than 10 s, slow-unit-*), <target>.log the run's
# output, summary.txt a line per run. A crashing input belongs in tests/fuzz_regressions/<target>/.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
samples=${STRIVELA_SAMPLES:-$here/../shared/fixtures/real}
home=${STRIVELA_FUZZ_HOME:-$HOME/.cache/strivela-fuzz}
build=$here/build-fuzz
minutes=10
# Inputs are cut to this size and larger samples are left out of the seeds: a cut archive has
# lost its directory at the end, and each large seed took seconds a run under the sanitizers.
max_len=$((512 * 1024))

# One line per target: its name, then its seeds among the real samples (folders or globs).
targets=(
  "zip      zip comics/*.cbz office"
  "rar      rar comics/*.cbr"
  "7z       7z comics/*.cb7"
  "tar      comics/*.cbt"
  "unarr    rar comics/*.cbr"
  "rar5headers rar rar/rar5_multivolume"
  "zipdirectory zip comics/*.cbz office"
  "cover    zip rar 7z comics/*.cb?"
  "picture  images/bmp images/psd"
  "djvu     djvu"
  "options"
  "comicinfo comics/*.cb?"
)

usage() { echo "usage: $0 [-m MINUTES] [target...]" >&2; exit 2; }
while getopts "m:h" opt; do
  case $opt in
    m) [[ $OPTARG =~ ^[0-9]+$ ]] || usage; minutes=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))

declare -A seeds=()
all=()
for line in "${targets[@]}"; do
  read -r name globs <<<"$line"
  seeds[$name]=$globs
  all+=("$name")
done
wanted=("$@")
((${#wanted[@]})) || wanted=("${all[@]}")
for name in "${wanted[@]}"; do
  [[ -v seeds[$name] ]] || { echo "unknown target: $name (known: ${all[*]})" >&2; exit 2; }
done

install_clang() {
  command -v clang++ >/dev/null && return
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang
}

build_targets() {
  "$here/tools/deps.sh"
  install_clang
  export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  [ -f "$build/CMakeCache.txt" ] \
    || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRIVELA_FUZZ=ON \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}"
  local name
  for name in "${wanted[@]}"; do
    nice cmake --build "$build" -j2 --target "fuzz_$name"
  done
}

# The real samples of the target's types, the inputs that once crashed it, for the options a
# few settings files like the ones the program writes, and for comicinfo a few documents like
# the ones taggers write.
gather_seeds() {
  local name=$1 dir=$home/seeds/$1 glob
  rm -rf "$dir"
  mkdir -p "$dir"
  for glob in ${seeds[$name]}; do
    find "$samples"/$glob -type f -size -$((max_len / 1024 + 1))k -exec cp -t "$dir" {} + 2>/dev/null || true
  done
  [ -d "$here/tests/fuzz_regressions/$name" ] && cp -t "$dir" "$here/tests/fuzz_regressions/$name"/* 2>/dev/null || true
  if [ "$name" = tar ] || [ "$name" = cover ]; then
    # No tar among the samples but a comic; a small one of two pages beside it.
    tar -cf "$dir/pages.cbt" -C "$samples/images/png" basn0g01_gray1.png basn6a08_rgba8.png
  fi
  if [ "$name" = options ]; then
    printf '[Strivela]\nthumbs=1\nint=0\ncorr=1\nzoom=-1\nzoomvalue=150 %%\ninterval=-1\nintervalue=45 сек.\nnavpanel=False\n' >"$dir/typed.conf"
    printf '[Strivela]\nthumbs=0\nint=1\ncorr=0\nzoom=4\nzoomvalue=\ninterval=11\nintervalue=\nnavpanel=True\n' >"$dir/listed.conf"
  fi
  if [ "$name" = comicinfo ]; then
    printf '<?xml version="1.0" encoding="utf-8"?>\n<ComicInfo xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n<Title>T &amp; U</Title><Series>S</Series><Number>1</Number><Manga>YesAndRightToLeft</Manga>\n<Pages><Page Image="0" Type="FrontCover"/><Page Image="3" DoublePage="True"/></Pages>\n</ComicInfo>\n' >"$dir/tagged.xml"
    printf '<?xml version="1.0"?>\n<!DOCTYPE ComicInfo [<!ENTITY x "y">]>\n<ComicInfo><Series>&x;</Series></ComicInfo>\n' >"$dir/doctype.xml"
  fi
}

run_target() {
  local name=$1 corpus=$home/$1 crashes=$home/crashes/$1/ log=$home/$1.log
  mkdir -p "$corpus" "$crashes"
  gather_seeds "$name"
  echo "== $name: $minutes min, corpus $corpus"
  # Hangs count as faults. The limit is wall time on a machine that may be busy with other
  # work while the run has the lowest priority: a book page rendered in 2 s of CPU time took
  # 44 s there, so the limit is set well above that.
  # An impossible size asked of malloc gets null, as outside the sanitizer, and the reader must
  # cope; one that could be granted beyond -malloc_limit_mb (the RSS limit) still counts as a
  # memory blow-up.
  ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1} \
  QT_QPA_PLATFORM=offscreen nice -n 19 "$build/fuzz/fuzz_$name" \
    -max_total_time=$((minutes * 60)) -timeout=180 -rss_limit_mb=4096 -max_len=$max_len \
    -artifact_prefix="$crashes" -print_final_stats=1 \
    "$corpus" "$home/seeds/$name" >"$log" 2>&1 || true
  local runs rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # libFuzzer's own figure, which also holds for a run cut short by a crash.
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-8s minutes %-4s runs %-9s execs/s %-6s corpus %-6s crashes %s\n' "$name" "$minutes" "${runs:-?}" \
    "${rate:-?}" "$(find "$corpus" -type f | wc -l)" \
    "$(find "$crashes" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)" \
    | tee -a "$home/summary.txt"
}

# Every input is written to a fresh temporary folder and unpacked there; on a disk file system
# (with discard) making and removing those folders took most of a run's time, so they go to
# memory when it can hold them.
scratch_home() {
  [ -d /dev/shm ] && [ -w /dev/shm ] || return 0
  TMPDIR=$(mktemp -d /dev/shm/strivela-fuzz.XXXXXX)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
}

build_targets
scratch_home
for name in "${wanted[@]}"; do
  run_target "$name"
done
