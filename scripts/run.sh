#!/usr/bin/env bash
# Sets up, builds (Release) and runs the instrument stand-in, which records an
# imitation session onto the instrument's storage card (options: --help). The
# widget demo (build/release/bin/widgets-demo) and the log viewer
# (build/release/bin/tobrix) are built beside it.
#
# A second call spends its time on the program: the Debian packages are
# checked again only when scripts/setup.sh changed since they last were (or a
# build tool is missing), CMake configures only when build/release has no
# build files (the build itself notices changed CMake files and new
# sources), and the build does nothing when nothing changed.
# CMAKE_BUILD_PARALLEL_LEVEL keeps the build to that many jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Q5_BUILD_DIR names another build folder (scripts/journeys.sh gives its
# own), whose set-up is its maker's.
build=${Q5_BUILD_DIR:-build/release}
stamp=build/release/.setup-done
if [ -z "${Q5_BUILD_DIR:-}" ] &&
  { [ ! -e "$stamp" ] || [ scripts/setup.sh -nt "$stamp" ] || ! command -v cmake ninja ccache >/dev/null; }; then
  bash scripts/setup.sh
  mkdir -p build/release
  touch "$stamp"
fi
[ -e "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zentor-q5 tobrix lumetra widgets-demo vn4 rapi \
  -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bin=$build/bin
# The stand-in is the instrument: unless told otherwise it keeps the device's
# own registry in the instrument root (where the link reads it) and its own
# running folder, whose passing registry keys would otherwise stand under the
# PC's "SOFTWARE\Apps" and keep the installer from writing there.
root="${Q5_INSTRUMENT_ROOT:-$HOME/.local/share/zentor-q5/instrument}"
export Q5_REGISTRY_ROOT="${Q5_REGISTRY_ROOT:-$root/.registry}"
export Q5_RUNTIME_DIR="${Q5_RUNTIME_DIR:-${XDG_RUNTIME_DIR:-/tmp/zentor-q5-$(id -u)}/zentor-q5-instrument}"
# The help program and its set in the instrument folder, where the core
# library starts it ("Lumetra.exe" is a copy: it reads the files beside it).
e1="$root/SD_CARD/Korvane/E1"
mkdir -p "$e1"
[ -e "$e1/Lumetra.exe" ] || cp "$bin/lumetra" "$e1/Lumetra.exe"
[ -e "$e1/Lumetra" ] || cp -r "$bin/Lumetra" "$e1/Lumetra"
# A copy of an earlier build also took the source tree's ".gitattributes".
rm -f "$e1/Lumetra/.gitattributes"
for bmp in "$bin"/Lumetra*.bmp; do
  [ -e "$e1/$(basename "$bmp")" ] || cp "$bmp" "$e1/"
done
# The commander as the installer places it: "C:\Korvane\Q5Cmd\Q5_Cmd.exe" (a
# copy: the program folder is where the file lies) with its "default.txt";
# its local archive is then "C:\Korvane\Q5Archive\". Run it with
# C:/Korvane/Q5Cmd/Q5_Cmd.exe under that drive's folder.
# A file is placed only when it differs from the one there, written beside it
# and renamed over it: a commander that runs meanwhile keeps the file it
# started from, and nothing is half written.
place() { # place SOURCE TARGET
  cmp -s "$1" "$2" && return
  local new
  new=$(mktemp "$2.new-XXXXXX")
  if ! cp "$1" "$new" || ! chmod --reference="$1" "$new" || ! mv -f "$new" "$2"; then
    rm -f "$new"
    echo "run.sh: cannot place $2 (is its folder writable?)" >&2
    exit 1
  fi
}
cmd="${Q5_DRIVE_C:-$HOME/.local/share/zentor-q5/drives/c}/Korvane/Q5Cmd"
mkdir -p "$cmd"
place "$bin/vn4" "$cmd/Q5_Cmd.exe"
# Its help page, which F1 opens in the web browser when Lumetra is not open.
place "$bin/Q5CmdHelp.html" "$cmd/Q5CmdHelp.html"
[ -e "$cmd/default.txt" ] || printf 'PaintDelta = N\r\nRegImit = N\r\n' > "$cmd/default.txt"
# The PC's remote-API library, where the commander's link looks for
# "rapi.dll": drive C:'s "Windows\System32", else its "Windows" (the layer
# then loads librapi.so). A "rapi.dll" already in either is the PC's own (the
# installer's copy, or the user's) and stays as it is; only a link to a
# build's "librapi.so", as this script places it, follows this build.
windows="${Q5_DRIVE_C:-$HOME/.local/share/zentor-q5/drives/c}/Windows"
rapi=$windows/System32/rapi.dll
mkdir -p "$windows/System32"
if { [ -L "$rapi" ] && [ "$(basename "$(readlink "$rapi")")" = librapi.so ]; } ||
  { [ ! -e "$rapi" ] && [ ! -L "$rapi" ] && [ ! -e "$windows/rapi.dll" ] && [ ! -L "$windows/rapi.dll" ]; }; then
  ln -sfn "$(realpath "$bin/librapi.so")" "$rapi"
fi
# The program's exit code is the script's (7: the storage card failed while recording).
exec "$bin/zentor-q5" "$@"
