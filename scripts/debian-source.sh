#!/usr/bin/env bash
# Downloads a Debian source package into a folder, through a temporary apt
# source list of its own: the machine's apt sources are never changed (the
# mirror is the one the machine's own Debian list names).
#   scripts/debian-source.sh PACKAGE[=VERSION] FOLDER
# The package's files (.dsc, .orig.tar.*, .debian.tar.*) land in FOLDER; the
# apt lists of the temporary source stay in FOLDER/.apt. With =VERSION, a
# version the archive no longer has falls back to the archive's own.
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 PACKAGE[=VERSION] FOLDER" >&2
  exit 2
fi
package=$1
folder=$2
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
apt_dir="$folder/.apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=$(awk '/^URIs:/ { print $2 }' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -m1 '/debian/*$' || true)
[[ -n "$mirror" ]] || mirror=$(awk '$1 == "deb" { print $2 }' /etc/apt/sources.list 2>/dev/null | grep -m1 '/debian/*$' || true)
if [[ -z "$mirror" ]]; then
  echo "debian-source: no Debian mirror in the machine's apt sources" >&2
  exit 1
fi
echo "deb-src $mirror $codename main" >"$apt_dir/sources.list"
options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
# As root, apt's download user cannot write into a folder of root's: the
# download is done as root (what apt would do anyway, with a warning).
[[ $(id -u) -ne 0 ]] || options+=(-o APT::Sandbox::User=root)
apt-get "${options[@]}" update -qq >/dev/null
cd "$folder"
if apt-get "${options[@]}" source --download-only "$package" >/dev/null 2>"$apt_dir/error"; then
  exit 0
fi
if [[ "$package" != *=* ]]; then
  cat "$apt_dir/error" >&2
  exit 1
fi
echo "debian-source: ${package} is not in the archive, taking the version there" >&2
apt-get "${options[@]}" source --download-only "${package%%=*}" >/dev/null
