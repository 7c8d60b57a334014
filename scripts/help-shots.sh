#!/usr/bin/env bash
# Makes the pictures of the help set again from the real windows, as
# scripts/help-shots.txt lists them: builds (Release) the instrument
# stand-in, the commander and the help program, records the sessions the
# windows need on roots of its own, writes each picture's window with
# Q5_SCREENSHOT (the stand-in's 640 x 480 screen; the commander's windows cut
# out of its 1280 x 1024 screen), each from the same fresh copy of those
# roots, and stores it as the JPEG the help program loads:
# desktop/help/content/Image/<picture>.jpg, or the folder given. The fonts,
# the locale and the time zone are those the tests pin, so that the help
# tests, which draw the same windows again, find the same pictures.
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
mkdir -p "$work/base/instrument/SD_CARD" "$work/base/registry" "$out"
# What the tests pin (platform/testing): the fonts of fonts-dejavu-core
# alone, the C locale, UTC, no desktop.
sed -e "s|@Q5_TEST_FONT_DIR@|/usr/share/fonts/truetype/dejavu|g" \
  -e "s|@Q5_TEST_FONT_CACHE@|$work/fontconfig|g" platform/testing/fonts.conf.in >"$work/fonts.conf"
export FONTCONFIG_FILE=$work/fonts.conf LC_ALL=C.UTF-8 TZ=UTC
unset FONTCONFIG_PATH FONTCONFIG_SYSROOT LANGUAGE DISPLAY WAYLAND_DISPLAY
export Q5_AUDIO=null Q5_DISPLAY=headless Q5_RUNTIME_DIR=$work/run
unset Q5_INPUT_SCRIPT Q5_SCREENSHOT Q5_SCREENSHOT_AFTER Q5_DRIVE_C Q5_DRIVE_E Q5_REMOVABLE_DRIVES
mkdir -p "$work/run"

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
# keep PICTURE PNG [crop...]: the picture of the help set.
keep() {
  local name=$1 png=$2
  shift 2
  if [ -s "$png" ] && "$work/png2jpg" "$png" "$out/$name.jpg" "$quality" "$@"; then
    echo "$name.jpg"
  else
    echo "$name: no picture" >&2
    failed=1
  fi
}

# fresh: the roots as the sessions left them, for one picture.
fresh() {
  rm -rf "$work/roots"
  cp -a "$work/base" "$work/roots"
  export Q5_INSTRUMENT_ROOT=$work/roots/instrument Q5_REGISTRY_ROOT=$work/roots/registry
}

# script_failed ERRFILE: an input script's refused step, told on standard error.
script_failed() {
  if grep -q "Q5_INPUT_SCRIPT:" "$1"; then
    grep "Q5_INPUT_SCRIPT:" "$1" >&2
    return 0
  fi
  return 1
}

# The sessions' folders by name: Windows form for --session, and on disk.
declare -A sessions dirs
# The commander's archive: session name -> its folder under Q5#0151201.
declare -A archive
archived=()

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
# Each {NAME} of the text replaced by the session's folder.
with_sessions() {
  local text=$1 name
  for name in "${!sessions[@]}"; do text=${text//"{$name}"/"${sessions[$name]}"}; done
  printf '%s' "$text"
}

record() {
  local name=$1 output
  shift
  output=$(cd "$work" && Q5_INSTRUMENT_ROOT=$work/base/instrument Q5_REGISTRY_ROOT=$work/base/registry \
    "$bin/zentor-q5" --quiet "$@")
  sessions[$name]=$(sed -n 's/^Session folder: //p' <<<"$output")
  dirs[$name]=$(sed -n 's/^ *at: //p' <<<"$output")
  if [ -z "${sessions[$name]}" ] || [ ! -d "${dirs[$name]}" ]; then
    echo "session $name: no session folder" >&2
    exit 1
  fi
}

# q5 PICTURE AFTER STEPS OPTIONS: one run of the stand-in with its windows.
standin() {
  local name=$1 after=$2 steps=$3 options=$4
  local png=$work/$name.png script=() step
  rm -f "$png"
  fresh
  if [ -n "$steps" ]; then
    : >"$work/$name.script"
    IFS=';' read -ra step <<<"$steps"
    for s in "${step[@]}"; do trim "$s" >>"$work/$name.script"; echo >>"$work/$name.script"; done
    script=(Q5_INPUT_SCRIPT="$work/$name.script")
  fi
  [ -n "$after" ] && script+=(Q5_SCREENSHOT_AFTER="$after")
  local args
  read -ra args <<<"$(with_sessions "$options")"
  (cd "$work" && env "${script[@]}" Q5_SCREENSHOT="$png" Q5_SCREENSHOT_TIMEOUT=120 \
      "$bin/zentor-q5" --quiet --windows "${args[@]}" >/dev/null 2>"$work/err.txt") || true
  script_failed "$work/err.txt" && failed=1
  keep "$name" "$png"
}

# A fresh C: with the commander as "C:\Korvane\Q5Cmd\Q5_Cmd.exe" (and with
# archive: the sessions of the list in "C:\Korvane\Q5Archive\Q5#0151201\").
commander_drive() {
  rm -rf "$work/c" "$work/shots"
  mkdir -p "$work/c/Korvane/Q5Cmd" "$work/shots"
  cp "$bin/vn4" "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe"
  if [ "${1:-}" = archive ]; then
    local instrument=$work/c/Korvane/Q5Archive/Q5#0151201 name
    for name in "${archived[@]}"; do
      mkdir -p "$(dirname "$instrument/${archive[$name]}")"
      cp -r "${dirs[$name]}" "$instrument/${archive[$name]}"
    done
    cp "$work/base/instrument/SD_CARD/Korvane/E1/MetReg.ini" "$instrument/"
  fi
}

# commander SCRIPT...: the commander runs each script of scripts/vn4/ in the
# pictures' folder, with the variables of card (the removable drive).
card=()
commander() {
  local script
  for script in "$@"; do
    if ! (cd "$work/shots" && env "${card[@]}" Q5_DRIVE_C="$work/c" \
          Q5_INPUT_SCRIPT="$repo/scripts/vn4/$script" \
          Q5_SCREENSHOT="$work/last.png" LD_LIBRARY_PATH="$bin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
          "$work/c/Korvane/Q5Cmd/Q5_Cmd.exe" >/dev/null 2>"$work/err.txt"); then
      echo "$script: the commander failed" >&2
      failed=1
    fi
    script_failed "$work/err.txt" && failed=1
  done
  true
}

crop_of() { local c; c=$(trim "$1"); [ -n "$c" ] && printf '%s' "$c"; true; }

# The list is read on its own descriptor: the programs run meanwhile keep
# standard input.
while IFS= read -r line <&3 || [ -n "$line" ]; do
  line=$(trim "$line")
  case $line in '' | '#'*) continue ;; esac
  read -r kind rest <<<"$line"
  case $kind in
    session)
      read -r name options <<<"$rest"
      read -ra args <<<"$options"
      record "$name" "${args[@]}"
      ;;
    file)
      read -r name file size hex <<<"$rest"
      python3 - "${dirs[$name]}/$file" "$hex" "$size" <<'PY'
import sys
data = bytes.fromhex(sys.argv[2])
open(sys.argv[1], "wb").write(data + bytes(int(sys.argv[3]) - len(data)))
PY
      ;;
    archive)
      read -r name folder <<<"$rest"
      archive[$name]=$folder
      archived+=("$name")
      ;;
    q5)
      IFS='|' read -r name after steps options <<<"$rest"
      standin "$(trim "$name")" "$(trim "$after")" "$(trim "$steps")" "$(trim "$options")"
      ;;
    vn4 | import)
      IFS='|' read -r name scripts shot crop <<<"$rest"
      name=$(trim "$name")
      fresh
      read -ra crop <<<"$(crop_of "$crop")"
      read -ra scripts <<<"$scripts"
      if [ "$kind" = vn4 ]; then
        commander_drive archive
        commander "${scripts[@]}"
      else
        commander_drive
        cp "$Q5_INSTRUMENT_ROOT/SD_CARD/Korvane/E1/MetReg.ini" "$Q5_INSTRUMENT_ROOT/SD_CARD/Korvane/E1/DATA/"
        card=(Q5_DRIVE_E="$Q5_INSTRUMENT_ROOT/SD_CARD" Q5_REMOVABLE_DRIVES=E)
        commander "${scripts[@]}"
        card=()
      fi
      keep "$name" "$work/shots/$(trim "$shot")" "${crop[@]}"
      ;;
    help)
      IFS='|' read -r name part crop <<<"$rest"
      read -ra crop <<<"$(crop_of "$crop")"
      rm -rf "$work/help"
      mkdir -p "$work/help"
      cp "$bin/lumetra" "$work/help/Lumetra.exe"
      cp "$bin"/Lumetra*.bmp "$work/help/"
      cp -r "$repo/desktop/help/content" "$work/help/Lumetra"
      cp "$out"/*.jpg "$work/help/Lumetra/Image/"
      (cd "$work/help" && Q5_SCREENSHOT="$work/help/help.png" Q5_SCREENSHOT_TIMEOUT=60 \
          ./Lumetra.exe "$(trim "$part")" >/dev/null 2>"$work/err.txt") || true
      keep "$(trim "$name")" "$work/help/help.png" "${crop[@]}"
      ;;
    *)
      echo "scripts/help-shots.txt: unknown line: $line" >&2
      exit 2
      ;;
  esac
done 3<scripts/help-shots.txt
exit $failed
