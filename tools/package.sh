#!/usr/bin/env bash
# Builds the Debian package of Strivela and checks it.
#   tools/package.sh                 build build-deb/strivela_VERSION_ARCH.deb, run lintian (any
#                                    error fails) and appstreamcli on what the package holds
#   tools/package.sh --try-install   the same, then install the package with apt on a fresh
#                                    Debian 12 (debootstrap into a folder under /tmp, as root)
#                                    and run both programs there; the log is build-deb/try-install.log
# STRIVELA_DEBIAN_MIRROR names the Debian mirror for the fresh system (default: deb.debian.org).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-deb
try_install=false
case "${1:-}" in
  --try-install) try_install=true ;;
  "") ;;
  *) echo "Использование: tools/package.sh [--try-install]" >&2; exit 2 ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Нужны права root или sudo" >&2; exit 1; }
  as_root=(sudo)
fi

need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

"$here/tools/deps.sh"
# dpkg-shlibdeps (dpkg-dev) computes Depends from the binaries; file lets CPack find them.
need_packages dpkg-dev file lintian appstream desktop-file-utils
$try_install && need_packages debootstrap

cmake_args=(-DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release)
command -v ccache >/dev/null && cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/strivela_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/strivela_*.deb)
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "== lintian"
# Errors fail the package; warnings and notes are printed for whoever reads on.
lintian --fail-on error --display-info "$deb" | tee "$build/lintian.txt"

echo "== appstreamcli, desktop-file-validate"
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
# The screenshot's address is not fetched: the check must not depend on the network.
appstreamcli validate --no-net --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml | tee "$build/appstream.txt"
desktop-file-validate "$contents/usr/share/applications/strivela.desktop"

$try_install || exit 0

# A Debian 12 on which the project was never built: only the package and what apt brings.
mirror=${STRIVELA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${STRIVELA_DEBOOTSTRAP_CACHE:-/tmp/strivela-debootstrap-cache}
root=$(mktemp -d /tmp/strivela-try.XXXXXX)
# apt downloads as its own user, who must be able to reach the folder.
chmod 755 "$root"
log=$build/try-install.log
cleanup() {
  local m
  for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$m" && "${as_root[@]}" umount -l "$m"
  done
  "${as_root[@]}" rm -rf --one-file-system "$root" "$contents"
}
trap cleanup EXIT
mkdir -p "$cache"
{
  echo "== debootstrap bookworm into $root"
  "${as_root[@]}" debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" >/dev/null
  # The updates and the security fixes too: the binaries may need the newer libraries this
  # machine was built against.
  security=${mirror%/debian}/debian-security
  printf '%s\n' "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main" | "${as_root[@]}" tee "$root/etc/apt/sources.list" >/dev/null
  "${as_root[@]}" mount -t proc proc "$root/proc"
  "${as_root[@]}" mount --bind /dev "$root/dev"
  "${as_root[@]}" mount --bind /dev/pts "$root/dev/pts"
  "${as_root[@]}" cp "$deb" "$root/tmp/"
  # A one-page comic to open and to make a cover of, written here: the fresh system has no tools.
  python3 - "$root/tmp/sample.cbz" <<'PY'
import struct, sys, zipfile, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
width, height = 300, 450
rows = b"".join(b"\0" + bytes((200, 40, 40)) * width for _ in range(height))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("01.png", png)
PY
  in_root() { "${as_root[@]}" chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }
  echo "== apt install ./$(basename "$deb")"
  in_root apt-get update -qq
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" >"$build/try-install-apt.log"
  grep -E 'newly installed|^Setting up strivela|^(E|W):' "$build/try-install-apt.log" || true
  echo "== dpkg -s strivela"
  in_root dpkg -s strivela | grep -E '^(Package|Status|Version|Depends):'
  echo "== strivela --version"
  in_root strivela --version
  echo "== strivela --help"
  in_root strivela --help
  echo "== strivela --no-such-option (exit code expected: 2)"
  set +e
  in_root strivela --no-such-option
  echo "exit code $?"
  set -e
  echo "== strivela-thumbnailer -s 128 /tmp/sample.cbz /tmp/cover.png"
  in_root strivela-thumbnailer -s 128 /tmp/sample.cbz /tmp/cover.png
  cover=$(od -An -tx1 -N8 "$root/tmp/cover.png" | tr -d ' \n')
  [ "$cover" = 89504e470d0a1a0a ] || { echo "the cover is not a PNG" >&2; exit 1; }
  echo "cover: PNG, $(stat -c %s "$root/tmp/cover.png") bytes"
  echo "== the menu entry's command, offscreen, ended after 5 s (exit code expected: 0)"
  exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/strivela.desktop")
  echo "Exec=$exec_line"
  # Ended by SIGTERM, the viewer shuts down as on a close and exits 0.
  in_root env QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 5 ${exec_line/\%f//tmp/sample.cbz}
  echo "exit code $?"
  echo "== shared-mime-info and the desktop database know the package's files"
  ls "$root/usr/share/applications/strivela.desktop" "$root/usr/share/thumbnailers/strivela.thumbnailer" \
    "$root/usr/share/metainfo/"*.metainfo.xml "$root/usr/share/mime/packages/strivela.xml"
  if [ -f "$root/usr/share/mime/globs2" ]; then
    grep 'strivela' "$root/usr/share/mime/globs2" || echo "the MIME database does not know the extended format"
  fi
  echo "== installed on a fresh Debian 12: done"
} 2>&1 | tee "$log"
