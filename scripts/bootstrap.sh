#!/usr/bin/env bash
# Installs what the build and the tests need, with apt-get. Idempotent: quiet
# and quick when everything is there already.
#   scripts/bootstrap.sh          the build, the tests and the benchmarks (Qt 6 for
#                                 the desktop program, a Hangul font, Xvfb for its
#                                 screenshots)
#   scripts/bootstrap.sh --fuzz   also clang and its sanitizer runtime
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format-14
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev ca-certificates curl
  # The reference of the registry hive reader's tests, and tools to look into hives.
  libhivex-dev libhivex-bin
  python3 python3-pefile
  # The Windows build (cross-compiled) and its tests under Wine; zlib for
  # the MinGW libxlsxwriter; the host's Qt tools (moc, rcc, uic) for the Qt for
  # MinGW that scripts/build-qt-mingw.sh builds from Debian's Qt sources
  # (about 10-15 minutes and 3 GB of disk once, then kept in ~/.cache/quorvanta);
  # NSIS for the Windows installer.
  g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev qt6-base-dev-tools nsis
  # Qt's own Korean translations (qtbase_ko.qm) for the standard dialogs,
  # also shipped with the Windows program.
  qt6-translations-l10n
  qt6-base-dev fonts-nanum xvfb xauth
  # The lock keys' state from the X server (the status bar).
  libx11-dev
  qt6-webengine-dev qt6-pdf-dev libxlsxwriter-dev poppler-utils unzip
  # The audit benchmark's comparison walk, system-call counts and peak memory.
  fd-find strace time
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang)
  # The sanitizer runtime comes with clang's own version.
  clang_major=$(apt-cache show clang 2>/dev/null | sed -n 's/^Depends: .*clang-\([0-9][0-9]*\).*/\1/p' | head -n 1)
  [[ -n "$clang_major" ]] && packages+=("libclang-rt-${clang_major}-dev")
fi
# The version-reader tests fetch real program files with npm; any Node.js
# installation with npm will do.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
