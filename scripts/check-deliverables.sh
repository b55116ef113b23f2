#!/usr/bin/env bash
# Checks built deliverables (a .vst3 bundle or a program) the way a user's system sees them:
#   - every library they need is found, and no audio codec library is among them
#     (the product reads and writes no audio files);
#   - a stripped copy, as scripts/run.sh installs it, keeps the VST3 entry points.
#
#   scripts/check-deliverables.sh <VORNLN27.vst3 | program>...
set -uo pipefail

failed=0
fail() { echo "FAIL: $*"; failed=1; }

for item in "$@"; do
  if [ -d "$item" ]; then
    binaries=$(find "$item/Contents" -name '*.so' -type f)
  else
    binaries="$item"
  fi
  [ -n "$binaries" ] || { fail "$item: no binary"; continue; }
  for bin in $binaries; do
    [ -f "$bin" ] || { fail "$bin: missing"; continue; }
    libs=$(ldd "$bin" 2>&1) || { fail "$bin: ldd failed: $libs"; continue; }
    echo "$bin:"
    echo "$libs" | sed 's/^/    /'
    echo "$libs" | grep -q "not found" && fail "$bin: a library is not found"
    codecs=$(echo "$libs" | grep -Eio 'lib(flac|vorbis[a-z]*|ogg)[^ ]*' | sort -u | tr '\n' ' ')
    [ -z "$codecs" ] || fail "$bin links audio codec libraries: $codecs"

    if [[ "$bin" == *.so ]]; then
      tmp=$(mktemp)
      strip --strip-unneeded -o "$tmp" "$bin"
      for sym in GetPluginFactory ModuleEntry ModuleExit; do
        nm -D --defined-only "$tmp" | grep -qw "$sym" || fail "$bin: stripped copy lacks $sym"
      done
      rm -f "$tmp"
    fi
  done
done

if [ "$failed" -eq 0 ]; then echo "deliverables: OK"; fi
exit "$failed"
