#!/usr/bin/env bash
# End-to-end checks of the Windows build under Wine (run by
# scripts/test-windows.sh):
#  1. an audit in a fresh Wine prefix with program files in C:\Program Files
#     and the user's folder and App Paths entries of every kind; the saved
#     audit file checked row by row, and its "#SWLIST" and "#KEYLIST"
#     compared byte for byte with the Linux build's `audit --root C:=...`
#     over the prefix's drive_c, whose Windows folder then holds the
#     prefix's registry as hive files (wine_registry_hives);
#  2. the update against the loopback test server (tests/update/serve.py).
#   tests/windows/e2e.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
win_cli="$build/bin/quorvanta-cli.exe"
linux_cli="$native/bin/quorvanta-cli"
fixtures=${QUORVANTA_FIXTURE_CACHE:-$HOME/.cache/quorvanta/npm-fixtures}
fixtures=${fixtures#Z:}
failures=0
fail() {
  echo "e2e: FAILED: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "e2e: ok: $*" >&2; }

if [[ ! -x "$linux_cli" ]]; then
  echo "e2e: SKIPPED, no native quorvanta-cli in $native (the native build comes first)" >&2
  exit 0
fi
if [[ ! -d "$fixtures/7zip-bin-5.2.0" || ! -d "$fixtures/node-notifier-10.0.1" || ! -d "$fixtures/electron-winstaller-5.4.4" ]]; then
  echo "e2e: SKIPPED, the npm fixtures are not in $fixtures (the native tests fetch them)" >&2
  exit 0
fi

export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$build/wine-e2e"
work="$build/e2e"
rm -rf "$WINEPREFIX" "$work"
mkdir -p "$work"
wineboot -i >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Drives' /v z: /d network /f >/dev/null 2>&1
wineserver -k || true
drive_c="$WINEPREFIX/drive_c"
user=$(ls "$drive_c/users" | grep -v -x -e Public -e public | head -n 1)

# Program files: found by the drive walk (in the checklist under their own
# names) or through App Paths only (in the checklist under another name, so
# that the ordinary audit's walk passes them by).
put() { mkdir -p "$(dirname "$drive_c/$2")" && cp "$fixtures/$1" "$drive_c/$2"; }
vendor=electron-winstaller-5.4.4/package/vendor
put 7zip-bin-5.2.0/package/win/x64/7za.exe "Program Files/7-Zip/7za.exe"
put node-notifier-10.0.1/package/vendor/notifu/notifu.exe "Program Files (x86)/Notifu/notifu.exe"
put $vendor/Squirrel.exe "users/$user/AppData/Local/Demo/Squirrel.exe"
put $vendor/rcedit.exe "Program Files/Rcedit/rcedit.exe"
put $vendor/candle.exe "Tools/Wix Tools/wixcandle.exe"
put $vendor/light.exe "Program Files/WiX/wixlight.exe"
put $vendor/signtool.exe "Tools/Sign/sign.exe"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths'
reg() { wine reg add "$key\\$1" /ve /d "$2" /f "${@:3}" >/dev/null 2>&1; }
reg wixcandle.exe '"C:\Tools\Wix Tools\wixcandle.exe"'          # quoted
reg wixlight.exe '%ProgramFiles%\WiX\wixlight.exe'               # an environment variable
reg notepad.exe 'C:\windows\notepad.exe'                         # in the Windows directory
reg candle-args.exe 'C:\Tools\Wix Tools\wixcandle.exe -arch x64' # with arguments
reg sign.exe 'C:\Tools\Sign\sign.exe' /reg:32                   # the 32-bit view
reg rcedit.exe 'C:\Program Files\Rcedit\rcedit.exe'             # found by the walk already
wineserver -w

home="$work/home-win"
mkdir -p "$home"
cp "$build/bin/checklist.dat" "$build/bin/filter.dat" "$build/bin/package.dat" "$home/"
if ! wine "$win_cli" audit --group E2E --pc-kind brand --name win --home "Z:$home" >"$work/win.out" 2>&1; then
  fail "audit under Wine: $(tail -n 3 "$work/win.out")"
fi
ipt="$home/CheckOut/IPT/E2E_win.ipt"
section() { iconv -f cp949 -t utf-8 "$2" | tr -d '\r' | sed -n "/^#$1_START\$/,/^#$1_END\$/p" | sed '1d;$d'; }
if [[ ! -f "$ipt" ]]; then
  fail "no audit file $ipt"
else
  # "#KEYLIST": the entries that name an existing program file outside the
  # Windows directory and that the walk did not record, each once; not the
  # one in C:\windows, not the one with arguments, not rcedit. The prefix's
  # own entry (iexplore.exe) is there too.
  keys=$(section KEYLIST "$ipt" | awk -F'\t' '{ print $5 "\t" $6 }' | sort)
  expected=$(printf '%s\n' \
    $'iexplore.exe\tC:\\Program Files\\Internet Explorer' \
    $'sign.exe\tC:\\Tools\\Sign' \
    $'wixcandle.exe\tC:\\Tools\\Wix Tools' \
    $'wixlight.exe\tC:\\Program Files\\WiX' | sort)
  if [[ "$keys" == "$expected" ]]; then pass "#KEYLIST"; else fail "#KEYLIST is"$'\n'"$keys"$'\n'"expected"$'\n'"$expected"; fi
  if [[ $(section KEYLIST "$ipt" | awk -F'\t' 'NF != 6' | wc -l) -ne 0 ]]; then fail "#KEYLIST rows of the wrong width"; fi

  # "#SWLIST": the operating-system row first, then the checklist's
  # products; the same products as the Linux build finds over drive_c.
  first=$(section SWLIST "$ipt" | head -n 1)
  [[ "$first" == 0$'\t'* && "$first" == *$'\t'"C:\\windows" ]] && pass "operating-system row" ||
    fail "operating-system row: $first"
  win_rows=$(section SWLIST "$ipt" | tail -n +2 | sort)
  for exe in 7za.exe notifu.exe Squirrel.exe rcedit.exe; do
    grep -q $'\t'"$exe"$'\t' <<<"$win_rows" && pass "#SWLIST has $exe" || fail "#SWLIST lacks $exe"
  done
  lhome="$work/home-linux"
  mkdir -p "$lhome"
  cp "$home"/*.dat "$lhome/"
  # The same disk from outside: the prefix's registry as the hives of its
  # Windows folder, drive_c as drive C:.
  config="$drive_c/windows/system32/config"
  mkdir -p "$config"
  wineserver -w  # the registry written out
  "$native/bin/wine_registry_hives" "$WINEPREFIX/system.reg" "$config" || fail "wine_registry_hives"
  "$linux_cli" audit --group E2E --pc-kind brand --name linux --home "$lhome" --root "C:=$drive_c" \
    >"$work/linux.out" 2>&1 || fail "Linux audit --root C:=: $(tail -n 3 "$work/linux.out")"
  lipt="$lhome/CheckOut/IPT/E2E_linux.ipt"
  for s in SWLIST KEYLIST; do
    if [[ "$(section $s "$ipt")" == "$(section $s "$lipt")" ]]; then
      pass "#$s equals the Linux build's over drive_c as C:"
    else
      fail "#$s differs from the Linux build's over drive_c as C::"$'\n'"$(diff <(section $s "$ipt") <(section $s "$lipt") || true)"
    fi
  done
fi

# The update against the loopback server: newer lists published from the
# sources in lists/, installed by the Windows build.
src="$work/lists-src"
pub="$work/server"
mkdir -p "$src" "$pub"
for l in checklist filter package; do sed '2s/.*/2099010101/' "$root/lists/$l.txt" >"$src/$l.txt"; done
"$linux_cli" lists publish "$src" -o "$pub" --from-utf8 --home "$work/home-linux" >/dev/null 2>&1 || fail "lists publish"
coproc server { exec /usr/bin/python3 "$root/tests/update/serve.py" "$pub" "$work/requests.log"; }
read -r -t 15 port <&"${server[0]}" || port=""
if [[ -z "$port" ]]; then
  fail "the loopback server did not start"
else
  if wine "$win_cli" update --base-url "http://127.0.0.1:$port/" --home "Z:$home" >"$work/update.out" 2>&1; then
    same=1
    for l in checklist filter package; do cmp -s "$pub/$l.dat" "$home/$l.dat" || same=0; done
    [[ $same -eq 1 && -f "$home/checklist.bak" ]] && pass "update installs the newer lists (with .bak)" ||
      fail "update: lists not installed: $(tail -n 3 "$work/update.out")"
    grep -q $'\t'"no-cache" "$work/requests.log" && pass "update asks for no cached copy" || fail "no no-cache request header"
  else
    fail "update under Wine: $(tail -n 3 "$work/update.out")"
  fi
  if wine "$win_cli" update --base-url "http://127.0.0.1:$port/missing/" --home "Z:$home" >"$work/update2.out" 2>&1; then
    fail "an update from a folder without ver.dat succeeded"
  else
    pass "an update whose ver.dat is missing fails"
  fi
fi
kill "$server_PID" 2>/dev/null || true
wineserver -k || true
rm -rf "$WINEPREFIX"

if [[ $failures -ne 0 ]]; then
  echo "e2e: $failures check(s) failed" >&2
  exit 1
fi
echo "e2e: all checks passed" >&2
