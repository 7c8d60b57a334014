#!/usr/bin/env bash
# Makes the pictures of the help set again from the real windows: builds
# (Release) the instrument stand-in, the commander and the help program, records the sessions the
# windows need on roots of its own, writes each help part's window with
# Q5_SCREENSHOT (the stand-in's 640 x 480 screen; the commander's windows cut
# out of its 1280 x 1024 screen) and stores it as the JPEG the help program
# loads: desktop/help/content/Image/<part>.jpg, or the folder given.
#   bash scripts/help-shots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-desktop/help/content/Image}")
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 vn4 lumetra -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bin=$repo/build/release/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instrument/SD_CARD" "$work/registry" "$work/run" "$out"
export Q5_INSTRUMENT_ROOT=$work/instrument Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_AUDIO=null Q5_DISPLAY=headless
unset Q5_INPUT_SCRIPT Q5_SCREENSHOT Q5_SCREENSHOT_AFTER
data=$work/instrument/SD_CARD/Korvane/E1/DATA

# PNG to JPEG (libpng and libjpeg of the build's packages). With a rectangle
# "x y w h" the picture is cut to it; with "auto" to the box of the pixels
# that differ from the top-left one (a window on the empty desktop). A
# picture wider than MAXW is scaled down to it.
cat >"$work/png2jpg.c" <<'C'
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <jpeglib.h>
#include <png.h>
int main(int argc, char** argv) {
    if (argc < 4) return 2;
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, argv[1])) return 1;
    img.format = PNG_FORMAT_RGB;
    unsigned char* px = malloc(PNG_IMAGE_SIZE(img));
    if (!px || !png_image_finish_read(&img, NULL, px, 0, NULL)) return 1;
    int W = (int)img.width, H = (int)img.height, x0 = 0, y0 = 0, w = W, h = H;
    if (argc >= 5 && strcmp(argv[4], "auto") == 0) {
        int l = W, t = H, r = -1, b = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (memcmp(px + 3 * (y * W + x), px, 3) != 0) {
                    if (x < l) l = x;
                    if (x > r) r = x;
                    if (y < t) t = y;
                    if (y > b) b = y;
                }
        if (r >= l) { x0 = l; y0 = t; w = r - l + 1; h = b - t + 1; }
    } else if (argc >= 8) {
        x0 = atoi(argv[4]); y0 = atoi(argv[5]); w = atoi(argv[6]); h = atoi(argv[7]);
    }
    if (x0 < 0 || y0 < 0 || w < 1 || h < 1 || x0 + w > W || y0 + h > H) return 3;
    /* Narrower than the help window's page: the area of each output pixel
       averaged over the input pixels it covers. */
    int ow = w, oh = h;
    if (w > MAXW) { ow = MAXW; oh = (int)((double)h * MAXW / w + 0.5); }
    double sx = (double)w / ow, sy = (double)h / oh;
    unsigned char* dst = malloc((size_t)ow * oh * 3);
    if (!dst) return 1;
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            double acc[3] = {0, 0, 0}, total = 0;
            double fx0 = x * sx, fx1 = fx0 + sx, fy0 = y * sy, fy1 = fy0 + sy;
            for (int iy = (int)fy0; iy < fy1 && iy < h; ++iy) {
                double wy = (iy + 1 < fy1 ? iy + 1 : fy1) - (iy > fy0 ? iy : fy0);
                for (int ix = (int)fx0; ix < fx1 && ix < w; ++ix) {
                    double wx = (ix + 1 < fx1 ? ix + 1 : fx1) - (ix > fx0 ? ix : fx0);
                    const unsigned char* p = px + 3 * ((size_t)(y0 + iy) * W + x0 + ix);
                    for (int k = 0; k < 3; ++k) acc[k] += p[k] * wx * wy;
                    total += wx * wy;
                }
            }
            for (int k = 0; k < 3; ++k) dst[3 * ((size_t)y * ow + x) + k] = (unsigned char)(acc[k] / total + 0.5);
        }
    FILE* f = fopen(argv[2], "wb");
    if (!f) return 1;
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)ow;
    c.image_height = (JDIMENSION)oh;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, atoi(argv[3]), TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < oh; ++y) {
        JSAMPROW row = dst + 3 * (size_t)y * ow;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
    return 0;
}
C
# 480 pixels: narrower than the help window's page on a 1280-pixel screen and
# than the printed page (a picture prints one point per pixel).
cc -O2 -DMAXW=480 -o "$work/png2jpg" "$work/png2jpg.c" -lpng -ljpeg
quality=60

failed=0
# Parts whose picture has a name of its own (the name the part's picture
# entry gives); the others are named after their part.
declare -A picture_name=([WinA_Spectr]=WinA_Levels [WinVF_Spectr]=WinVF_Levels)

# keep PART PNG [crop...]: the picture of a help part.
keep() {
  local part=$1 png=$2
  local name=${picture_name[$part]:-$part}
  shift 2
  if [ -s "$png" ] && "$work/png2jpg" "$png" "$out/$name.jpg" "$quality" "$@"; then
    echo "$name.jpg"
  else
    echo "$part: no picture" >&2
    failed=1
  fi
}

# The newest session folder as the stand-in names it (Windows form).
newest_session() {
  local dir rel
  dir=$(find "$data" -mindepth 3 -maxdepth 3 -type d -newer "$work/mark" | sort | tail -n 1)
  [ -n "$dir" ] || return 1
  rel=$(realpath --relative-to="$data" "$dir")
  printf '%s' "\\SD_CARD\\Korvane\\E1\\DATA\\${rel//\//\\}\\"
}
declare -A sessions dirs
record() {
  local name=$1
  shift
  touch "$work/mark"
  sleep 1 # the next session's folder is newer than the mark
  (cd "$work" && "$bin/zentor-q5" --quiet "$@" >/dev/null)
  sessions[$name]=$(newest_session)
  dirs[$name]=$(find "$data" -mindepth 3 -maxdepth 3 -type d -newer "$work/mark" | sort | tail -n 1)
}

# shot PART [SCRIPT-STEPS] -- OPTIONS...: one run of the stand-in with its
# windows; the input script's steps (one per line, may be empty) act first.
shot() {
  local part=$1 steps=$2
  shift 3
  local png=$work/$part.png
  rm -f "$png"
  printf '%s\n' "$steps" >"$work/$part.script"
  local script=()
  [ -n "$steps" ] && script=(Q5_INPUT_SCRIPT="$work/$part.script")
  (cd "$work" && env "${script[@]}" Q5_SCREENSHOT="$png" Q5_SCREENSHOT_TIMEOUT=120 \
      "$bin/zentor-q5" --quiet --windows "$@" >/dev/null 2>"$work/err.txt") || true
  if grep -q "Q5_INPUT_SCRIPT:" "$work/err.txt"; then
    grep "Q5_INPUT_SCRIPT:" "$work/err.txt" >&2
    failed=1
  fi
  keep "$part" "$png"
}

record e1 --seconds 120
record cas --seconds 90 --structure PCM30C
record mtj --mtj A
record a_n --cable A_N --seconds 60
record a_e --cable A_E --seconds 60
record a_d --cable A_D --seconds 60
record a_f --cable A_F --seconds 20
record a_r --cable A_R --seconds 20
record voice --voice
# The analysis settings of an E1 session whose analysis was looked at on the
# instrument (as scripts/vn4-shots.sh writes them): three graphs besides the
# alarm chronogram.
python3 - "${dirs[e1]}/Process.ini" <<'PY'
import struct, sys
record = struct.pack('<4B8i10xH', 1, 1, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3)
for group, graph, scale in ((1, 1, 3), (2, 1, 4), (11, 1, 1)):
    record += struct.pack('<4H2i', group, graph, 0, 0, scale, 0)
record += bytes(304 - len(record))
open(sys.argv[1], 'wb').write(record)
PY

live() { Q5_SCREENSHOT_AFTER=60000 shot "$@"; }
stored() { shot "$@"; }

# The main screen and the registration kinds.
shot WinMain "" -- --idle
live RegMetErr "" -- --seconds 120
# A measurement window with its "Меню" pressed: the menu every such window has.
live WinCommands "press 32771" -- --seconds 120 --open jitter
Q5_SCREENSHOT_AFTER=200000 shot RegMetMTJ "" -- --mtj A --open mtj
Q5_SCREENSHOT_AFTER=250000 shot RegMetJTF "" -- --jtf A --open jtf
stored TuningMTJ "" -- --idle --mtj A --open jt-setup
# The cable set-up before a recording, where its controls can be changed, with
# its norms shown where the regime has them.
for k in A_N A_E A_D; do
  Q5_SCREENSHOT_AFTER=30000 shot "RegMet$k" "" -- --cable "$k" --seconds 60
  stored "Win$k" "check 1668" -- --idle --cable "$k" --open cable-setup
done
Q5_SCREENSHOT_AFTER=15000 shot RegMetA_F "" -- --cable A_F --seconds 60
Q5_SCREENSHOT_AFTER=15000 shot RegMetA_R "" -- --cable A_R --seconds 60
stored WinA_F "" -- --idle --cable A_F --open cable-setup
stored WinA_R "" -- --idle --cable A_R --open cable-setup
# The other E1 kinds, recorded by the imitation under that kind: the result
# tables of a delay measurement (its delay rows), the impairment window of a
# delay imitation (its delay line), the norms of an operational measurement
# (commissioning norms with their test duration), and the JTF set-up in a JTF
# registration.
live RegMetDelay "" -- --kind 1 --seconds 120 --open tables
stored RegSimDelay "" -- --idle --kind 2 --open distortion
live RegMetErrExpl 'choose 1337 "Ввод в эксплуатацию"' -- --kind 3 --seconds 120 --open norms
stored TuningJTF "" -- --idle --kind 5 --open jt-setup

# The E1 windows, on the stored E1 session or live.
stored DurI1 "" -- --idle --open line
stored DurI1_CAS "press 1197" -- --idle --structure PCM30C --open line
stored DurI1_Sa "press 1194" -- --idle --open line
stored WinConfig "" -- --idle --open profiles
stored TuningScreen "" -- --idle --open setup
# The tab "A" of the set-up that a stored window's "Настройка" button opens:
# the line settings in force at the second shown.
stored TuningAB $'press 32786\nwait "Настройка"\nchoose 1164 "A"' -- \
  --session "${sessions[e1]}" --open tables
live WinDefErr "" -- --seconds 120 --open insertion
stored WinPRBS "" -- --idle --open pattern
live WinCAS "" -- --seconds 120 --structure PCM30C --open cas
live WinSA "" -- --seconds 120 --open sisa
live WinView "" -- --seconds 120 --open frames
live WinDistortion "" -- --seconds 120 --open distortion
stored WinJitter "" -- --session "${sessions[e1]}" --open jitter
stored WinImpuls "" -- --session "${sessions[e1]}" --open pulse
stored WinAnalys "" -- --session "${sessions[e1]}" --open analysis
stored WinAnalysT "" -- --session "${sessions[e1]}" --open intervals
stored WinReport "" -- --session "${sessions[e1]}" --open tables
stored WinNorms "" -- --session "${sessions[e1]}" --open norms
stored WinArj "" -- --idle --open archive

# The voice-channel and cable windows.
stored WinVF_Spectr "" -- --session "${sessions[voice]}" --open voice
# The response of the multi-tone signal, which the stand-in sends after its
# P.862 tests (its stored snapshots carry the sine only).
Q5_SCREENSHOT_AFTER=45000 shot WinVF_AFC "" -- --voice --open afc
stored WinA_AFC "" -- --session "${sessions[a_f]}" --open cable-afc
# The mask editor with a new lower and upper mask, so that it shows points.
stored MaskEdit $'press 1660\nwait "Редактирование масок АЧХ"\npress 1609\npress 1610' -- \
  --session "${sessions[a_f]}" --open cable-setup
stored WinA_Refl "" -- --session "${sessions[a_r]}" --open refl
stored WinA_ReflTempl "press 1660" -- --session "${sessions[a_r]}" --open refl
stored WinAnalysA "" -- --session "${sessions[a_d]}" --open analysis
stored WinA_Spectr "" -- --session "${sessions[a_d]}" --open cable-spectrum

# The commander's windows (scripts/vn4-shots.sh), each cut out of its screen.
if bash scripts/vn4-shots.sh "$work/vn4" >/dev/null 2>"$work/err.txt"; then
  # These fill the screen: the part of it that holds their controls.
  keep WinVF "$work/vn4/voice-sine.png" 0 0 760 540
  keep WinP862 "$work/vn4/voice.png" 0 0 760 540
  keep WinP862T "$work/vn4/p862_table.png" 0 0 640 320
  keep WinP862D "$work/vn4/p862_diagram.png"
  keep TuningHeadLines "$work/vn4/head.png" auto
  keep PrintView "$work/vn4/reports.png" auto
else
  tail -n 3 "$work/err.txt" >&2
  failed=1
fi
# The import dialog, with the card of the stand-in in a removable drive.
mkdir -p "$work/c/Korvane/Q5Cmd" "$work/import"
cp "$bin/vn4" "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe"
cp "$work/instrument/SD_CARD/Korvane/E1/MetReg.ini" "$data/"
(cd "$work/import" && Q5_DRIVE_C="$work/c" Q5_DRIVE_E="$work/instrument/SD_CARD" Q5_REMOVABLE_DRIVES=E \
    Q5_INPUT_SCRIPT="$repo/scripts/vn4/import-card.txt" Q5_SCREENSHOT="$work/import/last.png" \
    LD_LIBRARY_PATH="$bin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe" \
    >/dev/null 2>"$work/err.txt") || true
keep WinInput "$work/import/import-card.png" auto

# The help program itself, on a part with the pictures made above.
mkdir -p "$work/help"
cp "$bin/lumetra" "$work/help/Lumetra.exe"
cp "$bin"/Lumetra*.bmp "$work/help/"
cp -r "$repo/desktop/help/content" "$work/help/Lumetra"
cp "$out"/*.jpg "$work/help/Lumetra/Image/"
(cd "$work/help" && Q5_SCREENSHOT="$work/help/help.png" Q5_SCREENSHOT_TIMEOUT=60 ./Lumetra.exe WinDefErr \
    >/dev/null 2>"$work/err.txt") || true
# The help window stands at x = 160, 640 wide, on the 1280-pixel screen.
keep Help "$work/help/help.png" 160 0 640 560
exit $failed
