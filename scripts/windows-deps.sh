#!/usr/bin/env bash
# Cross-builds, for the Windows x64 build, the static libraries Debian ships for MinGW in no
# package: libjpeg-turbo and libpng from Debian's own source packages, and googletest from the
# sources libgtest-dev installs. They go into a folder of the build tree, never the repository:
#   scripts/windows-deps.sh [install-folder]     (default build-win-deps/prefix)
# A finished install is kept; delete the folder to build again.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
prefix="${1:-$root/build-win-deps/prefix}"
work="$(dirname "$prefix")"
jobs="${JOBS:-6}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
stamp="$prefix/ln27-deps.stamp"
recipe_version=1

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe_version" ]; then
  echo "Windows libraries already in $prefix"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs source indices of the release the machine runs: mirror its own entries.
if ! apt-get source --print-uris -qq libpng1.6 > /dev/null 2>&1; then
  src_list=/etc/apt/sources.list.d/ln27-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" > /dev/null
  elif [ -f /etc/apt/sources.list ]; then
    src_list=/etc/apt/sources.list.d/ln27-deb-src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee "$src_list" > /dev/null
  else
    echo "no Debian apt sources found to add deb-src entries for" >&2
    exit 1
  fi
  $SUDO apt-get update -qq
fi

rm -rf "$work/src" "$prefix"
mkdir -p "$work/src" "$prefix"
cd "$work/src"
# Newest source version first; a mirror may index a version its pool does not (yet) hold.
fetch_source() {
  local v
  for v in $(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
    apt-get source -qq "$1=$v" >> "$work/apt-source.log" 2>&1 && return 0
    echo "could not fetch $1 $v, trying an older one" >> "$work/apt-source.log"
  done
  cat "$work/apt-source.log" >&2
  return 1
}
fetch_source libjpeg-turbo
fetch_source libpng1.6
jpeg_src="$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' -print -quit)"
png_src="$(find . -maxdepth 1 -type d -name 'libpng1.6-*' -print -quit)"

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

# libjpeg-turbo: static, no SIMD (its assembler parts need nasm), no TurboJPEG API.
cmake -S "$jpeg_src" -B "$work/jpeg" "${cross[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
  > "$work/jpeg.log" 2>&1 || { cat "$work/jpeg.log" >&2; exit 1; }
cmake --build "$work/jpeg" -j "$jobs" --target install >> "$work/jpeg.log" 2>&1 || { tail -n 40 "$work/jpeg.log" >&2; exit 1; }
# JUCE's loader defines JPEG_INTERNALS, which makes jpeglib.h include jpegint.h.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

# libpng: static, against MinGW's zlib.
cmake -S "$png_src" -B "$work/png" "${cross[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  > "$work/png.log" 2>&1 || { cat "$work/png.log" >&2; exit 1; }
cmake --build "$work/png" -j "$jobs" --target install >> "$work/png.log" 2>&1 || { tail -n 40 "$work/png.log" >&2; exit 1; }

# googletest for the Windows test programs.
cmake -S /usr/src/googletest -B "$work/gtest" "${cross[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
  > "$work/gtest.log" 2>&1 || { cat "$work/gtest.log" >&2; exit 1; }
cmake --build "$work/gtest" -j "$jobs" --target install >> "$work/gtest.log" 2>&1 || { tail -n 40 "$work/gtest.log" >&2; exit 1; }

echo "$recipe_version" > "$stamp"
echo "Windows libraries installed in $prefix"
