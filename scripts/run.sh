#!/usr/bin/env bash
# Sets up, builds (Release) and runs the instrument stand-in, which records an
# imitation session onto the instrument's storage card (options: --help). The
# widget demo (build/release/bin/widgets-demo) and the log viewer
# (build/release/bin/tobrix) are built beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 tobrix lumetra widgets-demo -j "$(nproc)"
# The help program and its set in the instrument folder, where the core
# library starts it ("Lumetra.exe" is a copy: it reads the files beside it).
e1="${Q5_INSTRUMENT_ROOT:-$HOME/.local/share/zentor-q5/instrument}/SD_CARD/Korvane/E1"
mkdir -p "$e1"
[ -e "$e1/Lumetra.exe" ] || cp build/release/bin/lumetra "$e1/Lumetra.exe"
[ -e "$e1/Lumetra" ] || cp -r build/release/bin/Lumetra "$e1/Lumetra"
for bmp in build/release/bin/Lumetra*.bmp; do
  [ -e "$e1/$(basename "$bmp")" ] || cp "$bmp" "$e1/"
done
# The program's exit code is the script's (3: the storage card failed while recording).
exec build/release/bin/zentor-q5 "$@"
