#!/usr/bin/env bash
# The user's journeys, end to end, in the README's order, with the built
# programs on fresh roots of their own: record an E1 session, the cable
# frequency response and reflectogram and a voice-channel session; open the
# archive browser and reload a session; import the E1 session into the
# commander over the link and from a card and compare the copies with the
# instrument's byte for byte; write HTML reports with their pictures and check
# that every href and src resolves; print to PDF and read it back; open a help
# topic from a window; install the commander from the delivery, validate its
# shortcuts, update the instrument over the link and remove the commander,
# with the user's files compared by checksum before and after. Ends non-zero
# at the first step that fails, naming it.
#
# usage: scripts/journeys.sh [BUILD_FOLDER]
# The programs are those of BUILD_FOLDER (default: build/test when
# scripts/test.sh has built it, else build/release); what is missing there is
# built. Q5_JOURNEYS_KEEP=1 keeps the roots (their folder is printed).
set -eEuo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-}
if [ -z "$build" ]; then
  if [ -e build/test/build.ninja ]; then build=build/test; else build=build/release; fi
fi
build=$(realpath -m "$build")
if [ ! -e "$build/build.ninja" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target zentor-q5 vn4 lumetra rapi q5-install q5-delivery \
  -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
bin=$build/bin
delivery=$build/delivery
scripts=$repo/scripts/vn4

work=$(mktemp -d)
if [ "${Q5_JOURNEYS_KEEP:-}" = 1 ]; then
  echo "journeys: roots in $work"
else
  trap 'rm -rf "$work"' EXIT
fi

# ---- steps ---------------------------------------------------------------------
n=0
current="start"
step() {
  n=$((n + 1))
  current=$1
  echo "journeys: $n. $current"
}
fail() {
  echo "journeys: step $n ($current) failed: $*" >&2
  exit 1
}
trap 'echo "journeys: step $n ($current) failed at line $LINENO: $BASH_COMMAND" >&2' ERR

# A program's run with its output kept in $work/log/NAME.txt; on failure the
# output is shown.
log=$work/log
mkdir -p "$log"
run() {
  local name=$1
  shift
  if ! "$@" >"$log/$name.txt" 2>&1; then
    cat "$log/$name.txt" >&2
    fail "$name ended with an error"
  fi
  if grep -q "Q5_INPUT_SCRIPT:" "$log/$name.txt"; then
    cat "$log/$name.txt" >&2
    fail "$name: a step of its input script could not be done"
  fi
}

# Checksums of the regular files below the folders given (relative names).
sums() {
  local d
  for d in "$@"; do
    (cd "$d" && find . -type f -print0 | sort -z | xargs -0r sha256sum) | sed "s|  \./|  $d/|"
  done
}

# ---- fresh roots ---------------------------------------------------------------
for v in $(compgen -e | grep '^Q5_' || true); do unset "$v"; done
i=$work/instrument
c=$work/c
e1=$i/SD_CARD/Korvane/E1
data=$e1/DATA
export Q5_INSTRUMENT_ROOT=$i Q5_DRIVE_C=$c Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_AUDIO=null Q5_DISPLAY=headless
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$i/SD_CARD" "$c" "$work/registry" "$work/run" "$HOME/Desktop" "$work/out"
# The stand-in keeps the instrument's own registry and running folder, as
# the device has them (as scripts/run.sh runs it).
instrument() { Q5_REGISTRY_ROOT=$i/.registry Q5_RUNTIME_DIR=$work/instrument-run "$bin/zentor-q5" "$@"; }
# The commander as scripts/run.sh places it: "C:\Korvane\Q5Cmd\Q5_Cmd.exe".
place_commander() {
  local folder=$1/Korvane/Q5Cmd
  mkdir -p "$folder" "$1/Windows/System32"
  cp "$bin/vn4" "$folder/Q5_Cmd.exe"
  cp "$bin/Q5CmdHelp.html" "$folder/"
  printf 'PaintDelta = N\r\nRegImit = N\r\n' >"$folder/default.txt"
  ln -sfn "$bin/librapi.so" "$1/Windows/System32/rapi.dll"
}
place_commander "$c"
# Runs the commander of drive C: in $work/out with an input script.
commander() {
  local script=$1
  shift
  (cd "$work/out" && Q5_INPUT_SCRIPT=$script Q5_SCREENSHOT=$work/out/last.png "$c/Korvane/Q5Cmd/Q5_Cmd.exe" "$@")
}
# The newest session folder below DATA, relative ("2026_12/2026_12_16/08_30_00").
newest() { (cd "$data" && find . -mindepth 3 -maxdepth 3 -type d | sed 's|^\./||' | sort | tail -n 1); }

# ---- recording -----------------------------------------------------------------
step "record an E1 session"
run record-e1 instrument
grep -q "^Session folder:" "$log/record-e1.txt" || fail "no session folder printed"
grep -q "^Pulse shots kept: [1-9]" "$log/record-e1.txt" || fail "no pulse shots kept"
e1session=$(newest)
[ -n "$e1session" ] || fail "no session folder on the card"
[ -s "$data/$e1session/Setup92.ini" ] || fail "the session has no Setup92.ini"

for kind in A_F A_R; do
  step "record a cable session $kind"
  sleep 1 # a session folder of its own
  run "record-$kind" instrument --cable "$kind" --seconds 60
  grep -q "^Kind: $kind" "$log/record-$kind.txt" || fail "not a $kind session"
  grep -q "^Snapshots kept: [1-9]" "$log/record-$kind.txt" || fail "no snapshots kept"
done

step "record a voice-channel session"
sleep 1
run record-voice instrument --voice
[ "$(grep -c '^P.862 result at second' "$log/record-voice.txt")" -ge 2 ] || fail "fewer than two P.862 results"
grep -q "^Multi-tone snapshot at second" "$log/record-voice.txt" || fail "no multi-tone snapshot"

# ---- the archive ---------------------------------------------------------------
step "open the archive browser"
Q5_SCREENSHOT="$work/out/archive.png" run archive instrument --quiet --windows --idle --open archive
[ -s "$work/out/archive.png" ] || fail "no picture of the archive browser"
[ -e "$data/$e1session/../FolderParam.ttt" ] || [ -n "$(find "$data" -name FolderParam.ttt)" ] ||
  fail "the browser left no caches in the archive"

step "reload the E1 session"
windows_path="\\SD_CARD\\Korvane\\E1\\DATA\\${e1session//\//\\}\\"
Q5_SCREENSHOT="$work/out/stored.png" run reload instrument --open tables --session "$windows_path"
grep -q "^Opening the stored session" "$log/reload.txt" || fail "the stand-in did not say what it opens"
[ -s "$work/out/stored.png" ] || fail "no picture of the stored session's tables"

# ---- import --------------------------------------------------------------------
archive=$c/Korvane/Q5Archive/Q5#0151201
step "import over the link"
run import-link commander "$scripts/import.txt" 169.254.2.1
[ -s "$work/out/imported.png" ] || fail "the import script did not reach its end"
[ -d "$archive/$e1session" ] || fail "no copy of $e1session in the local archive"
diff -r -x FolderParam.ttt "$data/$e1session" "$archive/$e1session" >"$log/diff-link.txt" ||
  fail "the copy differs from the instrument's: $(head -n 5 "$log/diff-link.txt")"

step "import from a card"
f=$work/f
place_commander "$f"
cp "$e1/MetReg.ini" "$data/"
run import-card env Q5_DRIVE_F="$f" Q5_DRIVE_E="$i/SD_CARD" Q5_REMOVABLE_DRIVES=E \
  Q5_INPUT_SCRIPT="$scripts/import-card.txt" Q5_SCREENSHOT="$work/out/last.png" \
  bash -c 'cd "$1" && exec "$2"' _ "$work/out" "$f/Korvane/Q5Cmd/Q5_Cmd.exe"
card_copy=$f/Korvane/Q5Archive/Q5#0151201/$e1session
[ -d "$card_copy" ] || fail "no copy of $e1session in the card import's archive"
diff -r -x FolderParam.ttt "$data/$e1session" "$card_copy" >"$log/diff-card.txt" ||
  fail "the card's copy differs from the instrument's: $(head -n 5 "$log/diff-card.txt")"
diff -r -x FolderParam.ttt "$archive/$e1session" "$card_copy" >/dev/null ||
  fail "the copies over the link and from the card differ"

# ---- reports -------------------------------------------------------------------
reports=$c/Korvane/Q5Archive/Reports/Q5#0151201/$e1session
# Every href and src of the HTML files given resolves to a file beside them;
# each file shows at least MIN_PICTURES pictures.
check_links() {
  python3 - "$@" <<'PY'
import os, re, sys
minimum = int(sys.argv[1])
bad = []
for page in sys.argv[2:]:
    pictures = 0
    text = open(page, 'rb').read().decode('cp1251')
    for kind, target in re.findall(r'''(?i)\b(href|src)\s*=\s*["']?([^"'\s>]+)''', text):
        if target.startswith('#') or re.match(r'(?i)[a-z]+:', target):
            continue
        path = os.path.join(os.path.dirname(page), target.split('#')[0].replace('\\', '/'))
        if kind.lower() == 'src':
            pictures += 1
        if not os.path.isfile(path):
            bad.append(f'{page}: {kind}="{target}" names no file')
    if pictures < minimum:
        bad.append(f'{page} shows {pictures} pictures, fewer than {minimum}')
print('\n'.join(bad))
sys.exit(1 if bad else 0)
PY
}
step "write the result tables as an HTML report"
run report commander "$scripts/report.txt"
for file in Report000.html _SUMMARY.html Prop.dat; do
  [ -s "$reports/$file" ] || fail "no $file in $reports"
done
check_links 0 "$reports/Report000.html" "$reports/_SUMMARY.html" >"$log/links-report.txt" ||
  fail "$(cat "$log/links-report.txt")"
grep -q 'charset=windows-1251' "$reports/Report000.html" || fail "the report names no charset"

step "write the error analysis with its picture"
run report-analysis commander "$scripts/report-analysis.txt"
[ -s "$reports/Diagr000.html" ] || fail "no Diagr000.html"
check_links 1 "$reports/Diagr000.html" >"$log/links-analysis.txt" || fail "$(cat "$log/links-analysis.txt")"

step "write the pulse shape with its pictures"
run report-pulse commander "$scripts/report-pulse.txt"
[ -s "$reports/Impuls000.html" ] || fail "no Impuls000.html"
check_links 2 "$reports/Impuls000.html" "$reports/Impuls001.html" >"$log/links-pulse.txt" ||
  fail "$(cat "$log/links-pulse.txt")"

step "print the result tables to PDF"
: >"$work/out/tables.pdf"
run report-print commander "$scripts/report-print.txt"
[ -s "$work/out/tables.pdf" ] || fail "tables.pdf is empty"
pdftotext -layout "$work/out/tables.pdf" "$work/out/tables.txt"
grep -q "Zentor Q-5" "$work/out/tables.txt" || fail "the PDF's text has no \"Zentor Q-5\""
grep -q "Сеанс" "$work/out/tables.txt" || fail "the PDF's text has no session line"
title=$(pdfinfo "$work/out/tables.pdf" | sed -n 's/^Title: *//p')
[ -n "$title" ] || fail "the PDF has no title"

# ---- help ----------------------------------------------------------------------
step "open a help topic from the main window (F1)"
cat >"$work/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/browser.txt"
EOF
chmod +x "$work/browser.sh"
cat >"$work/help.txt" <<'EOF'
wait "Zentor Q-5 Commander"
key 32804 112
sleep 500
EOF
run help env Q5_WEB_BROWSER="$work/browser.sh" bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/help.png" exec "$3"' \
  _ "$work/out" "$work/help.txt" "$c/Korvane/Q5Cmd/Q5_Cmd.exe"
for _ in $(seq 50); do [ -s "$work/browser.txt" ] && break; sleep 0.2; done
[ -s "$work/browser.txt" ] || fail "F1 started no web browser"
url=$(head -n 1 "$work/browser.txt")
page=${url#file://}
page=${page%%#*}
topic=${url#*#}
[ "$topic" != "$url" ] && [ -n "$topic" ] || fail "the help address $url names no topic"
[ -s "$page" ] || fail "the help page $page is missing"
grep -qi "name=\"$topic\"\|id=\"$topic\"" "$page" || fail "the help page has no anchor $topic"

# ---- install, update, remove ---------------------------------------------------
d=$work/d
mkdir -p "$d" "$XDG_DATA_HOME/applications"
echo "the user's own notes" >"$d/notes.txt"
echo "the user's own file" >"$HOME/Desktop/mine.txt"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true\n' >"$XDG_DATA_HOME/applications/other.desktop"
sums "$c" "$d" "$HOME" "$i" >"$work/before.sums"
export Q5_DRIVE_D=$d

step "install the commander onto D:"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'choose 1002 "D:"' 'press 1000' >"$work/install.txt"
run install bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/installed.png" exec "$3"' \
  _ "$work/out" "$work/install.txt" "$delivery/q5-install"
[ -x "$d/Korvane/Q5Cmd/Q5_Cmd.exe" ] || fail "no D:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"
diff -r -x ".*" "$delivery/CMD" "$d/Korvane/Q5Cmd" >/dev/null || fail "the installed folder differs from the delivery's CMD"
grep -q 'FullPath.*D:\\\\Korvane\\\\Q5Cmd\\\\Q5_Cmd.exe' "$work/registry/HKEY_LOCAL_MACHINE.reg" ||
  fail "\"FullPath\" does not name the installed program"
menu="$XDG_DATA_HOME/applications/Zentor Q-5/Zentor Q-5 Commander.desktop"
desk="$HOME/Desktop/Zentor Q-5 Commander.desktop"
for link in "$menu" "$desk"; do
  [ -e "$link" ] || fail "no shortcut $link"
  desktop-file-validate "$link" >"$log/validate.txt" 2>&1 || fail "$link: $(cat "$log/validate.txt")"
done

step "update the instrument over the link"
device=$work/device
cp -a "$i" "$device"
mkdir -p "$device/.registry"
printf '[SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version]\n"ProductVersion"=dword:00000005\n"FileVersion"=dword:0000000c\n' \
  >"$device/.registry/HKEY_LOCAL_MACHINE.reg"
sums "$device/SD_CARD/Korvane/E1/DATA" >"$work/device-data.sums"
sha256sum "$device/SD_CARD/Korvane/E1/MetReg.ini" >"$work/device-metreg.sums"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer yes' 'answer ok' 'press 1009' >"$work/update.txt"
run update env Q5_RAPI_ROOT="$device" bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/updated.png" exec "$3"' \
  _ "$work/out" "$work/update.txt" "$delivery/q5-install"
sums "$device/SD_CARD/Korvane/E1/DATA" | cmp -s - "$work/device-data.sums" || fail "the update changed the session archive"
sha256sum -c --quiet "$work/device-metreg.sums" || fail "the update changed MetReg.ini"
(cd "$delivery/Zavovid" && find . -type f ! -name ".*" | sort) >"$work/zavovid.txt"
[ -s "$work/zavovid.txt" ] || fail "the delivery's Zavovid is empty"
while read -r file; do
  target=$(find "$device" -ipath "$device/SD_CARD/${file#./}" | head -n 1)
  [ -n "$target" ] && cmp -s "$delivery/Zavovid/$file" "$target" || fail "the device lacks the new $file"
done <"$work/zavovid.txt"

step "remove the commander, keeping its archive"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer no' 'press 1001' >"$work/remove.txt"
run remove bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/removed.png" exec "$3"' \
  _ "$work/out" "$work/remove.txt" "$delivery/q5-install"
[ ! -e "$d/Korvane/Q5Cmd" ] || fail "D:\\Korvane\\Q5Cmd is still there"
[ ! -e "$menu" ] && [ ! -e "$desk" ] || fail "a shortcut is still there"
grep -q '"FullPath"=sz:""' "$work/registry/HKEY_LOCAL_MACHINE.reg" || fail "\"FullPath\" was not emptied"
rmdir "$XDG_DATA_HOME/applications/Zentor Q-5" 2>/dev/null || true
sums "$c" "$d" "$HOME" "$i" >"$work/after.sums"
diff "$work/before.sums" "$work/after.sums" >"$log/sums.txt" || fail "the user's files changed: $(head -n 5 "$log/sums.txt")"

echo "journeys: all $n steps passed"
