#!/usr/bin/env bash
# scripts/run.sh and the PC's link library "rapi.dll" of drive C:, on a build
# folder of stand-ins (a "cmake" on the PATH that builds nothing, programs
# that end at once): placed as a link to the build's librapi.so where drive
# C: has none; the PC's own (a file or a link of its own, in
# "Windows\System32" or in "Windows") kept byte for byte; a link an earlier
# run placed to another build's librapi.so made to follow this build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

build=$work/build
bin=$build/bin
mkdir -p "$bin/Lumetra" "$work/tools"
: >"$build/build.ninja"
printf '#!/bin/sh\nexit 0\n' >"$work/tools/cmake"
printf '#!/bin/sh\nexit 0\n' >"$bin/zentor-q5"
chmod +x "$work/tools/cmake" "$bin/zentor-q5"
echo "the build's link library" >"$bin/librapi.so"
for file in vn4 lumetra Q5CmdHelp.html LumetraIcon1.bmp; do echo "$file" >"$bin/$file"; done
echo "the PC's own link library" >"$work/pc-rapi.dll"

# state PATH: what stands at PATH ("none", "link TARGET" or "file SHA256").
state() {
  if [ -L "$1" ]; then
    echo "link $(readlink "$1")"
  elif [ -e "$1" ]; then
    echo "file $(sha256sum <"$1" | cut -d' ' -f1)"
  else
    echo none
  fi
}

# check NAME SETUP: SETUP (a shell command run in drive C:'s folder, $c)
# prepares the drive; run.sh runs; the two places of "rapi.dll" must then
# hold what EXPECT (evaluated after the run, in the same folder) prints.
check() {
  local name=$1 setup=$2 expect=$3
  local case=$work/$(tr -c 'a-z0-9\n' '_' <<<"$name")
  local c=$case/c
  mkdir -p "$c/Windows/System32" "$case/home"
  (cd "$c" && eval "$setup")
  local want
  want=$(cd "$c" && eval "$expect")
  if ! env PATH="$work/tools:$PATH" HOME="$case/home" Q5_BUILD_DIR="$build" Q5_DRIVE_C="$c" \
    Q5_INSTRUMENT_ROOT="$case/instrument" Q5_RUNTIME_DIR="$case/run" \
    bash "$here/run.sh" >"$case/log" 2>&1; then
    echo "$name: run.sh failed: $(cat "$case/log")"
    fail=1
    return
  fi
  local got
  got="$(state "$c/Windows/System32/rapi.dll"); $(state "$c/Windows/rapi.dll")"
  [ "$got" = "$want" ] || { echo "$name: drive C: holds \"$got\", not \"$want\""; fail=1; }
  # What the link names must load as the build's library.
  case $got in "$ours"*) cmp -s "$c/Windows/System32/rapi.dll" "$bin/librapi.so" ||
    { echo "$name: the placed link does not lead to the build's library"; fail=1; } ;; esac
}

own="file $(sha256sum <"$work/pc-rapi.dll" | cut -d' ' -f1)"
ours="link $(realpath "$bin/librapi.so")"
check "a drive without one" ":" "echo '$ours; none'"
check "the PC's own in System32" "cp '$work/pc-rapi.dll' Windows/System32/rapi.dll" "echo '$own; none'"
check "the PC's own in Windows" "cp '$work/pc-rapi.dll' Windows/rapi.dll" "echo 'none; $own'"
check "the PC's own link in System32" "ln -s '$work/pc-rapi.dll' Windows/System32/rapi.dll" \
  "echo 'link $work/pc-rapi.dll; none'"
check "the PC's own link that leads nowhere" "ln -s '$work/gone/rapi.dll' Windows/System32/rapi.dll" \
  "echo 'link $work/gone/rapi.dll; none'"
check "a link an earlier run placed to a build now gone" \
  "ln -s '$work/old-build/bin/librapi.so' Windows/System32/rapi.dll" "echo '$ours; none'"
[ $fail -eq 0 ] && echo "run.sh places the link library only where drive C: has none of its own"
exit $fail
