#!/usr/bin/env bash
# Checks built deliverables (a .vst3 bundle or a program) the way a user's system sees them:
#   - every library they need is found, and no audio codec library is among them
#     (the product reads and writes no audio files);
#   - a stripped copy, as scripts/run.sh installs it, keeps the VST3 entry points.
#
#   scripts/check-deliverables.sh <VORNLN27.vst3 | program>...
#   scripts/check-deliverables.sh --self-test    # shows that each check fails on a faulty item
#
# Every tool's output is captured whole before it is searched: a reader that stops at its first
# match (grep -q) can leave the writer with a broken pipe, and under pipefail the verdict would
# then depend on scheduling.
set -uo pipefail

failed=0
fail() { echo "FAIL: $*"; failed=1; }

check_item() {
  local item="$1" binaries bin libs codecs tmp syms sym
  if [ -d "$item" ]; then
    binaries=$(find "$item/Contents" -name '*.so' -type f 2>/dev/null)
  else
    binaries="$item"
  fi
  [ -n "$binaries" ] || { fail "$item: no binary"; return; }
  for bin in $binaries; do
    [ -f "$bin" ] || { fail "$bin: missing"; continue; }
    libs=$(ldd "$bin" 2>&1) || { fail "$bin: ldd failed: $libs"; continue; }
    echo "$bin:"
    sed 's/^/    /' <<< "$libs"
    if grep -q "not found" <<< "$libs"; then fail "$bin: a library is not found"; fi
    codecs=$(grep -Eio 'lib(flac|vorbis[a-z]*|ogg)[^ ]*' <<< "$libs" | sort -u | tr '\n' ' ')
    [ -z "$codecs" ] || fail "$bin links audio codec libraries: $codecs"

    if [[ "$bin" == *.so ]]; then
      tmp=$(mktemp)
      if ! strip --strip-unneeded -o "$tmp" "$bin"; then
        fail "$bin: strip failed"
      elif ! syms=$(nm -D --defined-only "$tmp"); then
        fail "$bin: nm failed on the stripped copy"
      else
        for sym in GetPluginFactory ModuleEntry ModuleExit; do
          grep -qw "$sym" <<< "$syms" || fail "$bin: stripped copy lacks $sym"
        done
      fi
      rm -f "$tmp"
    fi
  done
}

# Builds small items with one fault each and expects the check to name exactly that fault; a
# sound bundle and program must pass.
self_test() {
  local dir ok=1 out
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' RETURN
  command -v cc >/dev/null || { echo "self-test: no C compiler"; return 1; }

  local entry='int GetPluginFactory(void){return 0;} int ModuleEntry(void*p){return p!=0;} int ModuleExit(void){return 0;}'
  mkdir -p "$dir/Sound.vst3/Contents/x86_64-linux" "$dir/NoEntry.vst3/Contents/x86_64-linux" "$dir/lib"
  cc -shared -fPIC -o "$dir/Sound.vst3/Contents/x86_64-linux/Sound.so" -x c - <<< "$entry" || return 1
  cc -shared -fPIC -o "$dir/NoEntry.vst3/Contents/x86_64-linux/NoEntry.so" -x c - \
     <<< 'int GetPluginFactory(void){return 0;}' || return 1
  cc -o "$dir/sound" -x c - <<< 'int main(void){return 0;}' || return 1
  # A codec library as the loader sees one (its name is what counts), and a library that is gone.
  cc -shared -fPIC -Wl,-soname,libFLAC.so.12 -o "$dir/lib/libFLAC.so.12" -x c - <<< 'int FLAC_x(void){return 0;}' || return 1
  cc -shared -fPIC -Wl,-soname,libgone.so.1 -o "$dir/lib/libgone.so.1" -x c - <<< 'int gone_x(void){return 0;}' || return 1
  cc -o "$dir/codec" -x c - -x none -Wl,--no-as-needed "$dir/lib/libFLAC.so.12" -Wl,-rpath,"$dir/lib" \
     <<< 'int main(void){return 0;}' || return 1
  cc -o "$dir/missing" -x c - -x none -Wl,--no-as-needed "$dir/lib/libgone.so.1" -Wl,-rpath,"$dir/lib" \
     <<< 'int main(void){return 0;}' || return 1
  rm -f "$dir/lib/libgone.so.1"

  expect() {
    local want="$1"; shift
    out=$(failed=0; for i in "$@"; do check_item "$i"; done; echo "failed=$failed")
    if [ -z "$want" ]; then
      grep -q '^failed=0$' <<< "$out" || { ok=0; echo "self-test: $* should pass:"; echo "$out"; }
    else
      grep -qF "$want" <<< "$out" && grep -q '^failed=1$' <<< "$out" \
        || { ok=0; echo "self-test: $* should fail with '$want':"; echo "$out"; }
    fi
  }
  expect "" "$dir/Sound.vst3" "$dir/sound"
  expect "stripped copy lacks ModuleEntry" "$dir/NoEntry.vst3"
  expect "stripped copy lacks ModuleExit" "$dir/NoEntry.vst3"
  expect "links audio codec libraries: libFLAC.so.12" "$dir/codec"
  expect "a library is not found" "$dir/missing"
  expect "no binary" "$dir/lib"
  [ "$ok" -eq 1 ] && echo "self-test: every fault found, sound items pass"
  [ "$ok" -eq 1 ]
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit $?
fi

for item in "$@"; do
  check_item "$item"
done

if [ "$failed" -eq 0 ]; then echo "deliverables: OK"; fi
exit "$failed"
