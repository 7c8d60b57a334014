#!/usr/bin/env bash
# Every control of the stand-in's windows pressed, and counted, in one
# command: builds (Release) the instrument stand-in, lists the dialog
# templates it registers (scripts/gallery-templates.cpp, built against its
# resource library), records the sessions its windows need on roots of its
# own (E1, E1 with CAS, MTJ, JTF, the cable kinds A_D, A_F, A_R and a voice
# channel), then drives each window with input scripts (platform/README.md)
# before a recording (idle), while it records (live) and on the stored
# session, in both orientations (scripts/gallery-clicks.py): each drop list
# and list changed to another item (counted once the list shows it), each check box and radio button clicked, sliders, tabs
# and time fields moved, F1 pressed, the values confirmed by the caption's OK;
# each push button and entry (a digit typed, then OK) in a run of its own;
# the dialogs a window opens (colour editor, bit dialogs, analysis settings,
# interval table, keypad, mask editor) the same way, each brought again in
# the same run after its OK and after a value changed then Esc. A window
# with a row on the main screen is closed (its caption's OK; where OK keeps
# it open or it has none, then its close box or Esc) and opened again from
# that row in the same run (input script step click), the others by a new
# run. A control counts as reached only when the script got past its step;
# one not reached is tried again alone from the window's first state (after
# what a user does first, where that enables it), so that the reason printed
# is the window's. A claim is printed only when the window showed it: closed
# once the main screen takes a click at the screen's far corner (a window
# still open refuses it), a dialog brought again once its control answers.
# It prints for each window and orientation how many of its template's
# controls were reached and which were not, with the program's reason, and
# how it was closed and brought again, or why not; then the totals. It
# writes each step's picture into the folder given (default
# build/gallery-clicks) with an index.html. Controls a window makes at run
# time (not in its template) are not counted.
# Q5_CLICKS_ONLY="line pattern" drives only those windows,
# Q5_CLICKS_ORIENTS=landscape one orientation, Q5_GALLERY_BIN=<bin folder>
# takes programs already built. About 6 minutes after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-build/gallery-clicks}")
# Q5_GALLERY_BIN names the bin folder of a Release build already made.
bin=${Q5_GALLERY_BIN:-}
if [ -z "$bin" ]; then
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
  cmake --build build/release --target zentor-q5 lumetra zentor_resources -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  bin=$repo/build/release/bin
fi
bin=$(realpath "$bin")
build=$(dirname "$bin")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instrument/SD_CARD" "$work/registry" "$work/run" "$out"
rm -f "$out"/*.png "$out/index.html"

# The templates as the program registers them: "template|caption|class|id|text|style".
c++ -std=c++20 -O1 -w -I platform/base/include -I platform/kernel/include -I platform/gdi/include \
  -I platform/ui/include -I platform/devices/include -I instrument/host/resources \
  scripts/gallery-templates.cpp "$build/lib/libzentor_resources.a" \
  -L "$bin" -lq5_ui -lq5_gdi -lq5_kernel -lq5_base -Wl,-rpath,"$bin" -o "$work/templates"
"$work/templates" >"$work/templates.txt"

export Q5_INSTRUMENT_ROOT=$work/instrument Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_AUDIO=null Q5_DISPLAY=headless
unset Q5_INPUT_SCRIPT Q5_SCREENSHOT Q5_SCREENSHOT_AFTER

# record NAME OPTIONS...: records a session; NAME=its folder (Windows form,
# as the stand-in prints it) goes to the driver.
sessions=()
record() {
  local name=$1 output
  shift
  output=$(cd "$work" && "$bin/zentor-q5" --quiet "$@")
  sessions+=("$name=$(sed -n 's/^Session folder: //p' <<<"$output")")
  echo "recorded $name"
}
record e1 --seconds 120
record cas --seconds 90 --structure PCM30C
record mtj --mtj A
record jtf --jtf A
record a_d --cable A_D --seconds 60
record a_f --cable A_F --seconds 20
record a_r --cable A_R --seconds 20
record voice --voice

python3 scripts/gallery-clicks.py "$bin" "$out" "$work" "$work/templates.txt" "${sessions[@]}"
echo "pictures: $out/index.html"
