#!/usr/bin/env bash
# Builds the Qt that the Windows desktop program is linked with: a static
# qtbase (Core, Gui, Widgets, PrintSupport, Test; the windows and offscreen
# platform plugins) for x86_64-w64-mingw32, from Debian's own source package
# of Qt, with the host's Qt tools (moc, rcc, uic) of the same version.
#
#   scripts/build-qt-mingw.sh            build when missing; prints the prefix
#   scripts/build-qt-mingw.sh --prefix   only prints where that Qt lives
#   scripts/build-qt-mingw.sh --check    exit 0 when it is built, 1 when not
#
# The Qt is installed under ${QUORVANTA_CACHE:-~/.cache/quorvanta} in a folder
# named by a hash of everything that decides its contents (the source package,
# the compilers, the options, the fixes below), and reused while that folder is
# complete. A build takes 10-15 minutes of machine time and about 3 GB of disk
# while it runs (in a work folder beside the cache entry, removed afterwards);
# the installed Qt takes about 110 MB. Two runs at once do not build twice: the
# second waits for the first (a lock file in the cache folder).
#
# The source comes through a temporary apt source list of this script's own:
# the machine's apt sources are never changed. Parallel jobs: the variable
# CMAKE_BUILD_PARALLEL_LEVEL (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}
cache=${QUORVANTA_CACHE:-$HOME/.cache/quorvanta}
log() { printf 'build-qt-mingw: %s\n' "$*" >&2; }

qt_version=6.4.2
target=x86_64-w64-mingw32
host_tools_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
compiler_version=$("$target-g++-posix" --version 2>/dev/null | head -n 1 || true)

# The toolchain of this build is written out here rather than taken from
# cmake/: the cached Qt must not be rebuilt because a line of the project's
# own toolchain changed, and the Qt build must not run anything under Wine.
toolchain_text="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_AR $target-ar CACHE FILEPATH \"\")
set(CMAKE_RANLIB $target-ranlib CACHE FILEPATH \"\")
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_EXE_LINKER_FLAGS_INIT \"-static -static-libgcc -static-libstdc++\")
set(ENV{PKG_CONFIG_LIBDIR} /usr/$target/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} \"\")
"

# Only what the program and its tests use. direct2d stays on: without it no
# program links (the DirectWrite font database is referenced all the same).
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_freetype=ON
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_harfbuzz=ON
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
)

# Fix 1: Debian's source drops src/3rdparty/wintab (not free enough for
# Debian's archive), which the windows platform plugin includes. Wine's LGPL
# wintab.h and pktdef.h stand in, taken from the package libwine-dev
# (downloaded and unpacked, not installed), behind this shim for Wine's
# DECL_WINELIB_TYPE_AW and API macros.
wintab_shim='/* The source package lacks src/3rdparty/wintab: Wine'"'"'s wintab.h, wrapped. */
#ifndef QUORVANTA_WINTAB_SHIM_H
#define QUORVANTA_WINTAB_SHIM_H
#include <windows.h>
#ifndef DECL_WINELIB_TYPE_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(n) n##W
# else
#  define WINELIB_NAME_AW(n) n##A
# endif
# define DECL_WINELIB_TYPE_AW(t) typedef WINELIB_NAME_AW(t) t;
#endif
#include "wine_wintab.h"
#ifndef API
# define API WINAPI
#endif
#endif'
# Fix 2: with opengl off the feature dynamicgl stays on, and
# qwindowswindow.cpp then uses QOpenGLStaticContext, which does not exist.
dynamicgl_fix='s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/'

key=$(printf '%s\n' "$qt_version" "$host_tools_version" "$compiler_version" "$toolchain_text" \
  "${options[@]}" "$wintab_shim" "$dynamicgl_fix" | sha256sum | cut -c1-12)
prefix="$cache/qt-$qt_version-mingw-static-$key"
complete="$prefix/.quorvanta-complete"

case "$mode" in
  --prefix) echo "$prefix"; exit 0 ;;
  --check) [[ -f "$complete" ]]; exit ;;
  build) ;;
  *) echo "usage: $0 [--prefix|--check]" >&2; exit 2 ;;
esac
if [[ -f "$complete" ]]; then
  echo "$prefix"
  exit 0
fi

for tool in "$target-g++-posix" cmake ninja apt-get dpkg-deb flock; do
  command -v "$tool" >/dev/null 2>&1 || { log "$tool is not installed (scripts/bootstrap.sh)"; exit 1; }
done
if [[ "${host_tools_version%%+*}" != "$qt_version" ]]; then
  log "needs the host's Qt tools $qt_version (qt6-base-dev-tools), found '${host_tools_version:-none}'"
  exit 1
fi

mkdir -p "$cache"
exec 9>"$cache/qt-mingw.lock"
if ! flock -n 9; then
  log "another Qt build is running; waiting for it"
  flock 9
fi
if [[ -f "$complete" ]]; then
  echo "$prefix"
  exit 0
fi

work=${QUORVANTA_QT_WORK:-$cache/qt-mingw-work-$key}
rm -rf "$work"
mkdir -p "$work/src" "$work/debs"
start=$(date +%s)

# The source package, of the same version as the host tools where the
# archive still has it.
log "fetching the source of qt6-base $host_tools_version"
"$root/scripts/debian-source.sh" "qt6-base=$host_tools_version" "$work/src"
tarball=$(ls "$work"/src/qt6-base_"$qt_version"*.orig.tar.xz | head -n 1)
tar -C "$work/src" -xf "$tarball"
source_dir="$work/src/qtbase-everywhere-src-$qt_version"

download_options=()
[[ $(id -u) -ne 0 ]] || download_options=(-o APT::Sandbox::User=root)
(cd "$work/debs" && apt-get "${download_options[@]}" download libwine-dev >/dev/null)
dpkg-deb -x "$work"/debs/libwine-dev_*.deb "$work/debs/x"
wine_headers=$(dirname "$(find "$work/debs/x" -name wintab.h | head -n 1)")
mkdir -p "$source_dir/src/3rdparty/wintab"
cp "$wine_headers/pktdef.h" "$source_dir/src/3rdparty/wintab/"
cp "$wine_headers/wintab.h" "$source_dir/src/3rdparty/wintab/wine_wintab.h"
printf '%s\n' "$wintab_shim" >"$source_dir/src/3rdparty/wintab/wintab.h"
sed -i "$dynamicgl_fix" "$source_dir/src/plugins/platforms/windows/qwindowswindow.cpp"
grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$source_dir/src/plugins/platforms/windows/qwindowswindow.cpp" ||
  { log "the dynamicgl fix no longer applies"; exit 1; }

printf '%s' "$toolchain_text" >"$work/toolchain.cmake"
rm -rf "$prefix"
log "configuring (log: $work/configure.log)"
configured=$(date +%s)
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log" >&2; exit 1; }
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
log "building with $jobs jobs (log: $work/build.log)"
built=$(date +%s)
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { grep -m 20 -B 2 -A 8 'error' "$work/build.log" >&2 || tail -n 30 "$work/build.log" >&2; exit 1; }
installed=$(date +%s)
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }
end=$(date +%s)
log "source $((configured - start)) s, configure $((built - configured)) s, build $((installed - built)) s," \
  "install $((end - installed)) s; build folder $(du -sh "$work/build" | cut -f1), Qt $(du -sh "$prefix" | cut -f1)"
touch "$complete"
[[ -n "${QUORVANTA_KEEP_QT_WORK:-}" ]] || rm -rf "$work"
echo "$prefix"
