#!/usr/bin/env bash
# The Windows installer under Wine (run by scripts/test-windows.sh), in a
# fresh prefix of the build folder: a silent install into Program Files,
# quorvanta-cli.exe --help from the installed place, the Start-menu entry,
# the file types in the registry, then a silent uninstall that takes the
# programs, the entries and the file types and keeps the user's CheckOut.
#   tests/windows/installer.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
setup=$(ls "$build"/quorvanta-*-setup.exe 2>/dev/null | head -n 1 || true)
failures=0
fail() {
  echo "installer: FAILED: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "installer: ok: $*" >&2; }
if [[ -z "$setup" ]]; then
  echo "installer: SKIPPED, no installer in $build (the installer target needs the desktop program and makensis)" >&2
  exit 0
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$build/wine-installer"
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Quorvanta"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvanta4"
installed=(quorvanta.exe quorvanta-cli.exe checklist.dat filter.dat package.dat qtbase_ko.qm uninstall.exe)
# The value of a registry entry ("" when there is none): reg query prints
# "    NAME    REG_SZ    VALUE".
reg_value() {
  local out which=(/ve)
  [[ -z "${2:-}" ]] || which=(/v "$2")
  out=$(wine reg query "$1" "${which[@]}" 2>/dev/null) || return 0
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^ *[^ ].*REG_[A-Z_]*  *//p' | sed -n 1p
}

# The installer's own process ends before its children; wineserver -w waits
# for every process of the prefix.
wine "Z:$(echo "$setup" | tr / '\\')" /S >/dev/null 2>&1 || fail "the installer's exit status"
wineserver -w
for f in "${installed[@]}"; do
  [[ -f "$folder/$f" ]] || fail "$f is not in Program Files\\Quorvanta"
done
if out=$(wine 'C:\Program Files\Quorvanta\quorvanta-cli.exe' --help 2>&1) && [[ "$out" == *"usage: quorvanta-cli"* ]]; then
  pass "quorvanta-cli.exe --help from Program Files"
else
  fail "quorvanta-cli.exe --help from Program Files: $(echo "$out" | head -n 3)"
fi
[[ -f "$menu/Quorvanta4.lnk" ]] && pass "Start-menu entry" || fail "no Start-menu entry in $menu"
for pair in .ipt:Quorvanta.Audit .tls:Quorvanta.Totals .rst:Quorvanta.Result; do
  ext=${pair%%:*} class=${pair#*:}
  got=$(reg_value "HKLM\\Software\\Classes\\$ext")
  command=$(reg_value "HKLM\\Software\\Classes\\$class\\shell\\open\\command")
  if [[ "$got" == "$class" && "$command" == '"C:\Program Files\Quorvanta\quorvanta.exe" "%1"' ]]; then
    pass "$ext opens with quorvanta.exe"
  else
    fail "$ext: class '$got', command '$command'"
  fi
done
uninstall=$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvanta' UninstallString)
[[ "$uninstall" == '"C:\Program Files\Quorvanta\uninstall.exe"' ]] || fail "uninstall entry: '$uninstall'"

# The user's data, then the uninstaller (which copies itself to the
# temporary folder and runs from there: wait for the prefix's processes).
mkdir -p "$folder/CheckOut/IPT"
echo kept >"$folder/CheckOut/IPT/HQ_pc.ipt"
wine 'C:\Program Files\Quorvanta\uninstall.exe' /S >/dev/null 2>&1 || fail "the uninstaller's exit status"
wineserver -w
left=()
for f in "${installed[@]}"; do [[ ! -e "$folder/$f" ]] || left+=("$f"); done
[[ ${#left[@]} -eq 0 ]] && pass "the uninstaller takes the programs" || fail "left after uninstall: ${left[*]}"
[[ "$(cat "$folder/CheckOut/IPT/HQ_pc.ipt" 2>/dev/null)" == kept ]] && pass "CheckOut is kept" ||
  fail "the user's CheckOut went with the uninstall"
[[ ! -e "$menu" ]] || fail "the Start-menu entry is left"
for ext in .ipt .tls .rst; do
  [[ -z "$(reg_value "HKLM\\Software\\Classes\\$ext")" ]] || fail "$ext is still registered"
done
[[ -z "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvanta' DisplayName)" ]] ||
  fail "the uninstall entry is left"
wineserver -k 2>/dev/null || true
if [[ $failures -ne 0 ]]; then
  echo "installer: $failures check(s) failed" >&2
  exit 1
fi
echo "installer: all checks passed" >&2
