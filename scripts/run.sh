#!/usr/bin/env bash
# Installs what is missing, builds both deliverables, installs the VST3 bundle into ~/.vst3
# and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLN27_BUILD_TESTS=OFF -DLN27_BUILD_BENCH=OFF
cmake --build build --target LN27_VST3 LN27_Standalone

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VORNLN27.vst3"
cp -a build/LN27_artefacts/Release/VST3/VORNLN27.vst3 "$HOME/.vst3/"
echo "Installed $HOME/.vst3/VORNLN27.vst3"

exec build/LN27_artefacts/Release/Standalone/VORNLN27
