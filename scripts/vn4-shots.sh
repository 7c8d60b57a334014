#!/usr/bin/env bash
# Pictures of the commander's windows at 1280 x 1024: builds (Release) the
# commander and the instrument stand-in, has the stand-in record an E1
# imitation session and a voice-channel session, places them in a fresh local
# archive as the import places them
# ("C:\Korvane\Q5Archive\Q5#0151201\2026_11\2026_11_02\10_00_00\" and
# "...\11_00_00\"), and runs the commander as "C:\Korvane\Q5Cmd\Q5_Cmd.exe" once
# for each input script of scripts/vn4/ (main window, archive browser,
# analysis, result tables, voice channels, both P.862 views, the headers and
# footers editor, the reports browser), each writing its
# PNG into the folder given (default: build/vn4-shots).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-build/vn4-shots}")
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 vn4 -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bin=$repo/build/release/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instrument/SD_CARD" "$work/registry" "$work/run" "$work/c/Korvane/Q5Cmd" "$out"
export Q5_INSTRUMENT_ROOT=$work/instrument Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_DRIVE_C=$work/c Q5_AUDIO=null Q5_DISPLAY=headless
"$bin/zentor-q5" --quiet >/dev/null
recorded=$(find "$work/instrument/SD_CARD/Korvane/E1/DATA" -mindepth 3 -maxdepth 3 -type d | head -n 1)
instrument=$work/c/Korvane/Q5Archive/Q5#0151201
mkdir -p "$instrument/2026_11/2026_11_02"
cp -r "$recorded" "$instrument/2026_11/2026_11_02/10_00_00"
# The analysis settings the instrument leaves in a session whose analysis was
# looked at there (304 bytes: both channels, three graphs shown, the control
# strip, the LOS, AIS and LOF lines; defect seconds, bit errors, level):
# without them the analysis shows only the alarm chronogram.
python3 - "$instrument/2026_11/2026_11_02/10_00_00/Process.ini" <<'PY'
import struct, sys
record = struct.pack('<4B8i10xH', 1, 1, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3)
for group, graph, scale in ((1, 1, 3), (2, 1, 4), (11, 1, 1)):
    record += struct.pack('<4H2i', group, graph, 0, 0, scale, 0)
record += bytes(304 - len(record))
open(sys.argv[1], 'wb').write(record)
PY
"$bin/zentor-q5" --voice --quiet >/dev/null
voice=$(find "$work/instrument/SD_CARD/Korvane/E1/DATA" -mindepth 3 -maxdepth 3 -type d | grep -vxF "$recorded" | head -n 1)
cp -r "$voice" "$instrument/2026_11/2026_11_02/11_00_00"
cp "$work/instrument/SD_CARD/Korvane/E1/MetReg.ini" "$instrument/"
cp "$bin/vn4" "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe"

failed=0
for script in scripts/vn4/*.txt; do
  # The import scripts need an instrument address and the link (README).
  case $(basename "$script") in import*) continue ;; esac
  # The print script replaces "tables.pdf", which its save dialog chooses.
  [ "$(basename "$script")" = report-print.txt ] && : > "$out/tables.pdf"
  # So do the voice spectrum's "voice-spectrum.pdf" and "voice-spectrum-bw.pdf".
  [ "$(basename "$script")" = report-voice-levels.txt ] && : > "$out/voice-spectrum.pdf" && : > "$out/voice-spectrum-bw.pdf"
  # The commander starts in the output folder: the scripts' pictures land there.
  if ! (cd "$out" && Q5_INPUT_SCRIPT="$repo/$script" Q5_SCREENSHOT="$work/last.png" \
        LD_LIBRARY_PATH="$bin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe" 2>"$work/err.txt"); then
    echo "$script: the commander failed" >&2
    failed=1
  fi
  if grep -q "Q5_INPUT_SCRIPT:" "$work/err.txt"; then
    grep "Q5_INPUT_SCRIPT:" "$work/err.txt" >&2
    failed=1
  fi
done
ls "$out"/*.png
exit $failed
