#!/usr/bin/env bash
# Installs what building and running needs, builds both deliverables (release, in build/),
# installs stripped copies (the VST3 bundle into ~/.vst3, the standalone program into
# ~/.local/bin) and starts the standalone program, which needs an X display.
# The build tree keeps its symbols.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLN27_BUILD_TESTS=OFF -DLN27_BUILD_BENCH=OFF
cmake --build build --target LN27_VST3 LN27_Standalone

artefacts=build/LN27_artefacts/Release
vst3="$HOME/.vst3/VORNLN27.vst3"
standalone="$HOME/.local/bin/VORNLN27"

mkdir -p "$HOME/.vst3" "$HOME/.local/bin"
rm -rf "$vst3"
cp -a "$artefacts/VST3/VORNLN27.vst3" "$HOME/.vst3/"
find "$vst3/Contents" -name '*.so' -exec strip --strip-unneeded {} +
strip --strip-all -o "$standalone.new" "$artefacts/Standalone/VORNLN27"
mv -f "$standalone.new" "$standalone"
echo "Installed $vst3"
echo "Installed $standalone"

# JUCE's standalone window crashes without an X display: say so instead.
display_opens() {
  [ -n "${DISPLAY:-}" ] || return 1
  command -v xdpyinfo > /dev/null || return 0
  timeout 10 xdpyinfo > /dev/null 2>&1
}
if ! display_opens; then
  if [ -n "${DISPLAY:-}" ]; then why="the display \"$DISPLAY\" cannot be opened"; else why="DISPLAY is not set"; fi
  cat >&2 << EOF

The standalone program needs an X display, and $why, so it was not started.
The VST3 plug-in is installed for your host: $vst3
Start the standalone from a desktop session with: $standalone
EOF
  exit 1
fi

exec "$standalone"
