#!/usr/bin/env bash
# Runs the standalone program on a private Xvfb display, with no audio device
# set up, and drives it as a person would: it must show its window with the
# product's own editor in it and stay up, open "Options" > "Audio/MIDI
# Settings...", close that dialog, and quit through its close button with exit
# status 0 after saving its settings.
#
# usage: scripts/standalone-test.sh [BUILD_DIR] [--shots DIR] [--keep]
#   BUILD_DIR  CMake build folder holding LN27_artefacts (default: ./build)
#   --shots    save a screenshot of each step into DIR (needs ImageMagick's import)
#   --keep     keep the temporary folder (logs, settings)
# Exit status: 0 all checks passed, 1 a check failed, 2 could not run.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$REPO/build"
SHOTS=""
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --shots) SHOTS="${2:?--shots needs a folder}"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) BUILD_DIR="$1"; shift ;;
  esac
done

say() { echo "standalone-test: $*"; }
die() { say "ERROR: $*"; say "FAIL"; exit 2; }

APP=""
for c in Release RelWithDebInfo MinSizeRel Debug; do
  if [ -x "$BUILD_DIR/LN27_artefacts/$c/Standalone/VORNLN27" ]; then
    APP="$BUILD_DIR/LN27_artefacts/$c/Standalone/VORNLN27"; break
  fi
done
[ -n "$APP" ] || die "no Standalone/VORNLN27 under $BUILD_DIR/LN27_artefacts (build LN27_Standalone first)"
for tool in Xvfb xdotool timeout import convert; do command -v "$tool" >/dev/null || die "$tool not found"; done
if [ -n "$SHOTS" ]; then
  mkdir -p "$SHOTS" || die "cannot create $SHOTS"
fi

WINDOW_NAME="VORN Compressor"
SETTINGS_NAME="Audio/MIDI Settings"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/ln27-standalone.XXXXXX")" || die "mktemp failed"
XVFB_PID=""
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill -KILL "$APP_PID" 2>/dev/null; fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
  if [ "$KEEP" -eq 0 ]; then rm -rf "$TMP"; else say "kept $TMP"; fi
}
trap cleanup EXIT

# The program keeps its settings under ~/.config: give it a home of its own.
export HOME="$TMP/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
unset JACK_DEFAULT_SERVER

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$TMP/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || { cat "$TMP/xvfb.log"; die "Xvfb exited"; }
  sleep 0.1
done
[ -s "$TMP/display" ] || die "Xvfb did not start within 10 s"
export DISPLAY=":$(head -n 1 "$TMP/display")"
say "Xvfb on $DISPLAY"

passed=0; failed=0
check() { # name ok detail
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); say "CHECK $1 PASS $3"
  else failed=$((failed + 1)); say "CHECK $1 FAIL $3"; fi
}
shot() { [ -z "$SHOTS" ] || import -window root "$SHOTS/$1.png" 2>/dev/null || true; }
alive() { kill -0 "$APP_PID" 2>/dev/null; }
# Poll for a visible window whose name is exactly $1; prints its id. Bounded.
find_window() {
  local name="$1" tries="${2:-100}" id
  for _ in $(seq 1 "$tries"); do
    id="$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    alive || return 1
    sleep 0.1
  done
  return 1
}
window_gone() {
  local name="$1"
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^${name}\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
finish() {
  [ -f "$TMP/app.log" ] && { say "program output (last 20 lines):"; tail -n 20 "$TMP/app.log" | sed 's/^/  /'; }
  say "$passed passed, $failed failed"
  if [ "$failed" -eq 0 ]; then say "PASS"; exit 0; fi
  say "FAIL"; exit 1
}

# The outer timeout bounds a program that never quits; its status then is 124.
timeout -k 5 120 "$APP" </dev/null >"$TMP/app.log" 2>&1 &
APP_PID=$!

MAIN="$(find_window "$WINDOW_NAME" 300)"
check window $? "main window '$WINDOW_NAME' shown${MAIN:+ (id $MAIN)}"
[ -n "$MAIN" ] || { shot 0-no-window; finish; }

# Stays up: still running with its window mapped a moment later.
sleep 2
alive && xdotool search --onlyvisible --name "^${WINDOW_NAME}\$" >/dev/null 2>&1
check stays-up $? "running with its window after 2 s, no audio device opened"
shot 1-main
alive || finish

eval "$(xdotool getwindowgeometry --shell "$MAIN")"
W_WIDTH="$WIDTH"

# The product's editor, not a generic one: it opens 760 units wide, and its face has a
# margin of exactly #0F0F10 around the panel (four units on every side, some 10000
# pixels at 760 wide) that no other window here draws. Counted once it has shown.
editor_pixels() {
  import -window "$MAIN" "$TMP/window.png" 2>/dev/null || { echo 0; return; }
  convert "$TMP/window.png" -alpha off -fill black +opaque "#0F0F10" -fill white -opaque "#0F0F10" \
    -format "%[fx:round(mean*w*h)]" info: 2>/dev/null || echo 0
}
margin=0
for _ in $(seq 1 30); do
  margin="$(editor_pixels)"
  [ "${margin:-0}" -ge 8000 ] && break
  sleep 0.2
done
[ "$W_WIDTH" -ge 760 ] && [ "${margin:-0}" -ge 8000 ]
check editor $? "the product's editor in the window (window ${W_WIDTH} wide, ${margin:-0} margin pixels)"

# The window carries the product's icon (the 256-pixel image, first in _NET_WM_ICON).
icon="$(xprop -id "$MAIN" -notype 32c _NET_WM_ICON 2>/dev/null | head -c 60)"
case "$icon" in *"= 256, 256,"*) true ;; *) false ;; esac
check icon $? "window icon: ${icon:-none}"

# "Options" sits at the left of the title bar (8, 6, 60 wide); the menu opens
# under the pointer with "Audio/MIDI Settings..." as its first item.
open_settings() {
  xdotool mousemove --window "$MAIN" 38 15 click 1
  local menu
  menu="$(find_window menu 50)" || return 1
  shot 2-menu
  # The menu ignores a release less than 250 ms after it opened.
  sleep 0.4
  xdotool mousemove --window "$menu" 60 12
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  find_window "$SETTINGS_NAME" 100 >/dev/null
}
open_settings || { xdotool key Escape 2>/dev/null; sleep 0.5; open_settings; }
DIALOG="$(find_window "$SETTINGS_NAME" 10)"
check settings-open $? "'$SETTINGS_NAME' window shown through the Options menu${DIALOG:+ (id $DIALOG)}"
shot 3-settings

if [ -n "$DIALOG" ]; then
  # The dialog closes on Escape; it has a native title bar, and there is no
  # window manager here to draw one.
  xdotool windowfocus --sync "$DIALOG" 2>/dev/null
  xdotool key Escape
  window_gone "$SETTINGS_NAME"
  check settings-close $? "'$SETTINGS_NAME' window closed"
else
  check settings-close 1 "nothing to close"
fi
alive && xdotool search --onlyvisible --name "^${WINDOW_NAME}\$" >/dev/null 2>&1
check still-up $? "running with its window after the dialog"
shot 4-after-settings
alive || finish

# Quit as a person would: the close button at the right end of the title bar.
rm -f "$XDG_CONFIG_HOME/$WINDOW_NAME.settings"
xdotool mousemove --window "$MAIN" $((W_WIDTH - 20)) 13 click 1
for _ in $(seq 1 200); do alive || break; sleep 0.1; done
if alive; then
  check quit 1 "still running 20 s after its close button was pressed"
  kill -TERM "$APP_PID" 2>/dev/null
fi
wait "$APP_PID"
rc=$?
APP_PID=""
crash=0
grep -qiE 'segmentation fault|terminate called|JUCE Assertion|AddressSanitizer|core dumped' "$TMP/app.log" && crash=1
[ $rc -eq 0 ] && [ $crash -eq 0 ]
check clean-exit $? "exit status $rc$([ $crash -eq 1 ] && echo ', crash text in its output')"
[ -s "$XDG_CONFIG_HOME/$WINDOW_NAME.settings" ] && grep -q filterState "$XDG_CONFIG_HOME/$WINDOW_NAME.settings"
check state-saved $? "settings with the plug-in state written on quit"
finish
