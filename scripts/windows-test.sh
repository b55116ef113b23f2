#!/usr/bin/env bash
# Proves the Windows build of scripts/windows-build.sh on this Linux machine, every step with a
# time limit:
#   1. the deliverables: bundle layout, the VST3 entry points, no MinGW runtime DLLs, and the
#      version resource and manifest of both binaries (read back from the PE files)
#   2. the Windows unit-test programs under wine64
#   3. the host test, a Windows build of JUCE's VST3 hosting, against the Windows VST3
#   4. the standalone program: runs a few seconds, is asked to close, must end with exit code 0
#      having saved its settings
# Runs itself under Xvfb; wine's prefix lives in the build tree.
#   scripts/windows-test.sh [build-dir]     (default build-win)
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath -m "${1:-build-win}")"

if [ -z "${LN27_WIN_UNDER_XVFB:-}" ]; then
  LN27_WIN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver="$(command -v wineserver64 || command -v wineserver)"
objdump=x86_64-w64-mingw32-objdump
windres=x86_64-w64-mingw32-windres

vst3_bundle="$build/LN27_artefacts/Release/VST3/VORNLN27.vst3"
vst3_dll="$vst3_bundle/Contents/x86_64-win/VORNLN27.vst3"
standalone="$build/LN27_artefacts/Release/Standalone/VORNLN27.exe"
host_test="$build/tests/host/LN27HostTests_artefacts/Release/LN27HostTests.exe"
logs="$build/windows-test-logs"
mkdir -p "$logs"

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
pass() { echo "ok: $*"; }

#---------------------------------------------------------------------------------------------
# 1. The deliverables
for f in "$vst3_dll" "$standalone" "$host_test"; do
  [ -f "$f" ] || { echo "missing $f: run scripts/windows-build.sh first"; exit 1; }
done
pass "bundle layout VORNLN27.vst3/Contents/x86_64-win/VORNLN27.vst3"

"$objdump" -p "$vst3_dll" > "$logs/vst3-pe.txt"
"$objdump" -p "$standalone" > "$logs/standalone-pe.txt"
exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' "$logs/vst3-pe.txt")"
for fn in GetPluginFactory InitDll ExitDll; do
  grep -qw "$fn" <<< "$exports" && pass "VST3 exports $fn" || fail "VST3 does not export $fn"
done

for pe in vst3 standalone; do
  # Only Windows' own DLLs: libgcc, libstdc++, winpthread and the image libraries are linked in.
  foreign="$(sed -n 's/^\s*DLL Name: //p' "$logs/$pe-pe.txt" | grep -iE 'libstdc|libgcc|winpthread|png|jpeg|zlib' || true)"
  [ -z "$foreign" ] && pass "$pe needs no MinGW runtime DLLs" || fail "$pe imports $foreign"
done

check_resource() {  # name, file, manifest resource id
  local rc="$logs/$1-resources.rc"
  "$windres" -i "$2" -O rc -o "$rc" 2> "$logs/$1-windres.txt" || { fail "$1: no resources readable"; return; }
  local want before=$failed
  for want in 'FILEVERSION 2, 0, 5, 0' 'PRODUCTVERSION 2, 0, 5, 0' \
              'VALUE "CompanyName", "VORN Audio"' 'VALUE "ProductName", "VORNLN27"' \
              'VALUE "FileDescription", "VORNLN27"' 'VALUE "FileVersion", "2.0.5"' \
              'VALUE "ProductVersion", "2.0.5"' "^$3 24 " 'requestedExecutionLevel level=""asInvoker""' \
              'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'; do
    grep -q -- "$want" "$rc" || fail "$1: resource lacks $want"
  done
  [ "$(grep -c ' VERSIONINFO' "$rc")" -eq 1 ] || fail "$1: not exactly one version resource"
  [ "$(grep -c '^[0-9]* 24 ' "$rc")" -eq 1 ] || fail "$1: not exactly one manifest"
  [ "$failed" -eq "$before" ] && pass "$1 version resource and manifest: VORN Audio, VORNLN27, 2.0.5, asInvoker, common controls 6"
}
check_resource vst3 "$vst3_dll" 2
check_resource standalone "$standalone" 1

#---------------------------------------------------------------------------------------------
# wine: a prefix of our own, no Mono or Gecko installers, no crash dialog (a crash prints its
# backtrace and ends), and a virtual desktop: without a window manager, wine's X11 driver
# hangs destroying the standalone's drop-shadow windows.
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -f "$WINEPREFIX/ln27-prefix-ready" ]; then
  # The settings take effect for the desktop process that starts after them: let the one
  # wineboot started end first.
  timeout 180 "$wine" wineboot -i > "$logs/wineboot.txt" 2>&1 || { echo "wineboot failed:"; tail -n 20 "$logs/wineboot.txt"; exit 1; }
  timeout 60 "$wineserver" -w
  {
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
  } > "$logs/wine-settings.txt" 2>&1 || { echo "wine settings failed:"; cat "$logs/wine-settings.txt"; exit 1; }
  timeout 60 "$wineserver" -w
  touch "$WINEPREFIX/ln27-prefix-ready"
fi
"$wineserver" -p 60

run_windows() {  # name, time limit in seconds, program, arguments...
  local name="$1" limit="$2"; shift 2
  local start=$SECONDS
  timeout -k 5 "$limit" "$wine" "$@" > "$logs/$name.txt" 2>&1
  local rc=$?
  local summary
  summary="$(grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$logs/$name.txt" | head -n 3 | tr -s ' ' | tr '\n' ' ')"
  if [ "$rc" -eq 0 ]; then
    pass "$name ($((SECONDS - start)) s) $summary"
  else
    fail "$name exit $rc ($((SECONDS - start)) s), see $logs/$name.txt"
    grep -E '^\[  FAILED  \]|Failure|Unhandled' "$logs/$name.txt" | head -n 20
  fi
}

#---------------------------------------------------------------------------------------------
# 2. Unit tests
if [ -f "$build/windows-unit-tests.txt" ]; then
  while read -r t; do
    [ -n "$t" ] && run_windows "$t" 300 "$build/tests/$t.exe"
  done < "$build/windows-unit-tests.txt"
fi

# On a CPU with AVX2 the Top Down tests must have run the eight-lane passes, not skipped them.
if grep -qw avx2 /proc/cpuinfo && [ -f "$logs/TopDownTests.txt" ]; then
  if grep -q '^\[  SKIPPED \]' "$logs/TopDownTests.txt"; then fail "TopDownTests skipped tests on a CPU with AVX2"
  else pass "Top Down's AVX2 passes ran and matched the four-lane ones"; fi
fi

#---------------------------------------------------------------------------------------------
# 3. The VST3 through a Windows VST3 host
run_windows LN27HostTests 600 "$host_test"
# Its validation tests skip themselves when the plug-in does not load: here that is a failure.
grep -q '^\[  SKIPPED \]' "$logs/LN27HostTests.txt" && fail "host tests skipped (plug-in not loaded?)"

#---------------------------------------------------------------------------------------------
# 4. The standalone program
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/VORN Compressor/VORN Compressor.settings"
rm -f "$settings"
start=$SECONDS
"$wine" "$standalone" > "$logs/standalone.txt" 2>&1 &
app=$!
# Its window first (a fresh wine prefix takes a while), then a few seconds of running.
for _ in $(seq 1 120); do
  xdotool search --name "VORN Compressor" > /dev/null 2>&1 && break
  kill -0 "$app" 2> /dev/null || break
  sleep 0.5
done
xdotool search --name "VORN Compressor" > /dev/null 2>&1 && pass "standalone window open after $((SECONDS - start)) s" \
  || fail "standalone window did not open"
sleep 5
if kill -0 "$app" 2> /dev/null; then
  pass "standalone still running 5 s later"
  import -window root "$logs/standalone.png" > /dev/null 2>&1 || true
  "$wine" taskkill /im VORNLN27.exe >> "$logs/standalone.txt" 2>&1   # WM_CLOSE, as the close button
  for _ in $(seq 1 150); do kill -0 "$app" 2> /dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2> /dev/null; then
    fail "standalone still running 15 s after it was asked to close"
    "$wine" taskkill /f /im VORNLN27.exe > /dev/null 2>&1
    kill "$app" 2> /dev/null
  fi
fi
wait "$app"; rc=$?
[ "$rc" -eq 0 ] && pass "standalone quit with exit code 0 ($((SECONDS - start)) s in all)" || fail "standalone ended with exit code $rc"
[ -s "$settings" ] && grep -q "filterState" "$settings" && pass "standalone saved its settings" \
  || fail "standalone saved no settings at $settings"

"$wineserver" -k 2> /dev/null || true
echo "Windows checks: $failed failed; logs in $logs"
[ "$failed" -eq 0 ]
