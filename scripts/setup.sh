#!/usr/bin/env bash
# Installs the Debian packages that are missing.
#
#   scripts/setup.sh --build   what building and running the product needs (scripts/run.sh)
#   scripts/setup.sh --test    that and every test tool (scripts/test.sh); the default
#
# Each group is one array; add a package to the group that first needs it.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Compilers, JUCE and the libraries the plug-in and the standalone link; a system font for JUCE's
# own menus; xdpyinfo, with which the run command checks for a display.
BUILD_PKGS=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source
  libpng-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxcomposite-dev libasound2-dev libjack-jackd2-dev
  fonts-dejavu-core x11-utils
)

# Test programs and benchmarks, the clang sanitizer and fuzzer runtimes, the headless display and
# the tools that drive it, a third-party host, the tools that regenerate the committed
# typefaces and icons, and the Windows cross build with wine to run it (dpkg-dev for the
# library sources scripts/windows-deps.sh fetches).
TEST_PKGS=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick ardour
  librsvg2-bin fonts-texgyre fonttools
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev
)

mode="${1:---test}"
case "$mode" in
  --build) PKGS=("${BUILD_PKGS[@]}") ;;
  --test)  PKGS=("${BUILD_PKGS[@]}" "${TEST_PKGS[@]}") ;;
  *) echo "usage: $0 [--build | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${PKGS[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
