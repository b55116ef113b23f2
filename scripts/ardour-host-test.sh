#!/usr/bin/env bash
# Loads the built VST3 into Ardour (Debian's package, headless Lua session tool,
# "None (Dummy)" backend): sine -> VORN Compressor -> master, parameters set,
# takes exported, session saved, reloaded in a new process and checked; a VST3
# program selected through the host and read back.
#
# usage: scripts/ardour-host-test.sh [BUILD_DIR] [--xfail CHECK]... [--keep]
#   BUILD_DIR  CMake build folder holding LN27_artefacts (default: ./build)
#   --xfail    a check expected to fail: reported as XFAIL, does not fail the run
#   --keep     keep the temporary folder (session, takes, logs)
# Exit status: 0 all checks passed, 1 a check failed, 2 could not run.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$REPO/build"
XFAIL=()
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --xfail) XFAIL+=("${2:?--xfail needs a check name}"); shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) BUILD_DIR="$1"; shift ;;
  esac
done

say() { echo "ardour-host-test: $*"; }
die() { say "ERROR: $*"; say "FAIL"; exit 2; }

LUA_SCRIPT="$REPO/tests/ardour/host-test.lua"
[ -f "$LUA_SCRIPT" ] || die "missing $LUA_SCRIPT"

BUNDLE=""
for c in Release RelWithDebInfo MinSizeRel Debug; do
  if [ -d "$BUILD_DIR/LN27_artefacts/$c/VST3/VORNLN27.vst3" ]; then
    BUNDLE="$BUILD_DIR/LN27_artefacts/$c/VST3/VORNLN27.vst3"; break
  fi
done
[ -n "$BUNDLE" ] || die "no VORNLN27.vst3 under $BUILD_DIR/LN27_artefacts (build LN27_VST3 first)"
[ -f "$BUNDLE/Contents/x86_64-linux/VORNLN27.so" ] || die "bundle has no Contents/x86_64-linux/VORNLN27.so: $BUNDLE"

# Ardour's tools carry the major version in their names (ardour7-lua, /usr/lib/ardour7).
ARDOUR_LUA="$(ls /usr/bin/ardour[0-9]*-lua 2>/dev/null | sort -V | tail -n 1)"
[ -n "$ARDOUR_LUA" ] || die "ardour's Lua session tool not found (apt-get install ardour)"
ARDOUR_MAJOR="$(basename "$ARDOUR_LUA" | sed -E 's/^ardour([0-9]+)-lua$/\1/')"
ARDOUR_LIB="/usr/lib/ardour$ARDOUR_MAJOR"
SCANNER="$ARDOUR_LIB/ardour-vst3-scanner"
[ -x "$SCANNER" ] || die "missing $SCANNER"
command -v timeout >/dev/null || die "timeout (coreutils) not found"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/ln27-ardour.XXXXXX")" || die "mktemp failed"
cleanup() { if [ "$KEEP" -eq 0 ]; then rm -rf "$TMP"; else say "kept $TMP"; fi; }
trap cleanup EXIT

# A private home: Ardour's config, plug-in cache and ~/.vst3 never touch the user's.
export HOME="$TMP/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
unset VST3_PATH VST_PATH LXVST_PATH JACK_DEFAULT_SERVER ARDOUR_CONFIG_PATH ARDOUR_DATA_PATH
# Headless. JUCE tries ":0.0" when DISPLAY is empty, and a server going away
# there would end the host: name a display that cannot exist.
export DISPLAY=":65000"
unset WAYLAND_DISPLAY
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour$ARDOUR_MAJOR/export" "$TMP/work"
cp "$REPO/tests/ardour/host-test-float.format" "$REPO/tests/ardour/host-test-float.preset" \
   "$XDG_CONFIG_HOME/ardour$ARDOUR_MAJOR/export/" || die "cannot install the export preset"

# Keep the build's timestamps, and let a second pass before scanning: Ardour
# trusts its cache only when the cache file is newer than the module.
cp -a "$BUNDLE" "$HOME/.vst3/" || die "cannot copy $BUNDLE"
sleep 1.1

say "scanning $HOME/.vst3/VORNLN27.vst3 with $SCANNER"
LD_LIBRARY_PATH="$ARDOUR_LIB${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  timeout -k 5 60 "$SCANNER" -f "$HOME/.vst3/VORNLN27.vst3" </dev/null >"$TMP/scan.log" 2>&1
rc=$?
[ $rc -eq 0 ] || { cat "$TMP/scan.log"; die "VST3 scanner failed (exit $rc)"; }
ls "$XDG_CACHE_HOME/ardour$ARDOUR_MAJOR/vst/"*.v3i >/dev/null 2>&1 || { cat "$TMP/scan.log"; die "scanner wrote no cache file"; }

run_phase() {
  local phase="$1" log="$TMP/$1.log" rc
  say "phase $phase"
  timeout -k 10 180 "$ARDOUR_LUA" -X "$LUA_SCRIPT" "$phase" "$TMP/work" </dev/null >"$log" 2>&1
  rc=$?
  # Ardour's own chatter stays in the log; show what the test says.
  grep -E '^(CHECK|FATAL|PHASE-DONE|take |exported |\[ERROR\]|\[FATAL\])' "$log" | grep -v 'encoder is not available' | sed 's/^/  /'
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    say "phase $phase timed out"; tail -n 40 "$log"; return 1
  fi
  if ! grep -q "^PHASE-DONE $phase " "$log"; then
    say "phase $phase did not finish (exit $rc); log tail:"; tail -n 40 "$log"; return 1
  fi
  if [ $rc -ne 0 ]; then
    say "phase $phase exited with $rc; log tail:"; tail -n 40 "$log"; return 1
  fi
  return 0
}

phases_ok=1
PHASES=(create reload program bypassed compressor-off dry judge)
if run_phase create; then
  for p in "${PHASES[@]:1}"; do run_phase "$p" || phases_ok=0; done
else
  phases_ok=0
fi

is_xfail() { local x; for x in "${XFAIL[@]}"; do [ "$x" = "$1" ] && return 0; done; return 1; }
passed=0; failed=0; xfailed=0
while read -r _ name result _; do
  [ -n "$name" ] || continue
  if [ "$result" = "PASS" ]; then
    passed=$((passed + 1))
  elif is_xfail "$name"; then
    xfailed=$((xfailed + 1)); say "XFAIL $name (expected to fail)"
  else
    failed=$((failed + 1)); say "FAILED check: $name"
  fi
done < <(for p in "${PHASES[@]}"; do cat "$TMP/$p.log" 2>/dev/null; done | grep -E '^CHECK ')

# scan, load, parameters, save, reload, state-roundtrip, program-change, export-audio,
# bypass-level, compression
EXPECTED=10
total=$((passed + failed + xfailed))
if [ $phases_ok -eq 1 ] && [ $total -ne $EXPECTED ]; then
  say "ran $total checks, expected $EXPECTED"; phases_ok=0
fi
[ $phases_ok -eq 1 ] || failed=$((failed + 1))

[ $xfailed -eq 0 ] || say "$xfailed expected failure(s) not counted below"
say "$passed passed, $failed failed"
if [ $failed -eq 0 ]; then say "PASS"; exit 0; fi
[ "$KEEP" -eq 1 ] || say "rerun with --keep to inspect the session and takes"
say "FAIL"
exit 1
