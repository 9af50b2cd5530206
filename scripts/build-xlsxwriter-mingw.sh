#!/usr/bin/env bash
# Builds libxlsxwriter (the .xlsx writer of the exports) as a static library
# for x86_64-w64-mingw32, from Debian's source package of the version the host
# has, with its own minizip and MD5 and the MinGW zlib (libz-mingw-w64-dev).
#
#   scripts/build-xlsxwriter-mingw.sh            build when missing; prints the prefix
#   scripts/build-xlsxwriter-mingw.sh --prefix   only prints where it lives
#
# Installed under ${QUORVANTA_CACHE:-~/.cache/quorvanta} in a folder named by a
# hash of the source version, the compiler and the options, and reused while
# that folder is complete (a build takes about 15 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}
cache=${QUORVANTA_CACHE:-$HOME/.cache/quorvanta}
target=x86_64-w64-mingw32
log() { printf 'build-xlsxwriter-mingw: %s\n' "$*" >&2; }

version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev 2>/dev/null || true)
[[ -n "$version" ]] || version=1.1.4-2
compiler_version=$("$target-gcc-posix" --version 2>/dev/null | head -n 1 || true)
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null || true)
# tmpfileplus (the default) puts the workbook's temporary files into the
# user's temporary folder; the C runtime's tmpfile() would try the root of C:.
options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF -DUSE_OPENSSL_MD5=OFF -DUSE_DTOA_LIBRARY=OFF)
key=$(printf '%s\n' "$version" "$compiler_version" "$zlib_version" "${options[@]}" | sha256sum | cut -c1-12)
prefix="$cache/xlsxwriter-${version%%-*}-mingw-static-$key"
complete="$prefix/.quorvanta-complete"

case "$mode" in
  --prefix) echo "$prefix"; exit 0 ;;
  build) ;;
  *) echo "usage: $0 [--prefix]" >&2; exit 2 ;;
esac
if [[ -f "$complete" ]]; then
  echo "$prefix"
  exit 0
fi
if [[ ! -f "/usr/$target/lib/libz.a" ]]; then
  log "no zlib for MinGW-w64 (libz-mingw-w64-dev; scripts/bootstrap.sh installs it)"
  exit 1
fi

mkdir -p "$cache"
exec 9>"$cache/xlsxwriter-mingw.lock"
flock 9
if [[ -f "$complete" ]]; then
  echo "$prefix"
  exit 0
fi
work=$(mktemp -d "$cache/xlsxwriter-mingw-work.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$root/scripts/debian-source.sh" "libxlsxwriter=$version" "$work/src"
tar -C "$work/src" -xf "$(ls "$work"/src/libxlsxwriter_*.orig.tar.* | head -n 1)"
source_dir=$(dirname "$(ls "$work"/src/*/include/xlsxwriter.h | head -n 1)")/..
rm -rf "$prefix"
# The static zlib, not its import library (the programs link statically).
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DZLIB_LIBRARY="/usr/$target/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="/usr/$target/include" "${options[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
touch "$complete"
log "built libxlsxwriter $version into $prefix"
echo "$prefix"
