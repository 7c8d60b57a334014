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
# with the user's files compared by checksum before and after. Each step
# checks the content it promises, not only that a file exists. Ends non-zero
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
cmake --build "$build" --target zentor-q5 vn4 lumetra tobrix rapi q5-install q5-delivery q5-user-folders \
  -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
bin=$build/bin
delivery=$build/delivery
scripts=$repo/scripts/vn4

work=$(mktemp -d)
[ "${Q5_JOURNEYS_KEEP:-}" != 1 ] || echo "journeys: roots in $work"
# At the end: a program a step left open ends, then the roots go.
open=
finish() {
  [ -z "$open" ] || kill "$open" 2>/dev/null || true
  [ "${Q5_JOURNEYS_KEEP:-}" = 1 ] || rm -rf "$work"
}
trap finish EXIT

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

# Checksums of the regular files below the folders given, by their paths.
sums() {
  local d
  for d in "$@"; do
    [ ! -d "$d" ] || (cd "$d" && find . -type f -print0 | sort -z | xargs -0r sha256sum) | sed "s|  \./|  $d/|"
  done
}
# The same with the folders and links below them, so that a folder left
# behind empty or a link put in a file's place shows too.
tree_sums() {
  local d
  sums "$@"
  for d in "$@"; do
    (cd "$d" && find . -mindepth 1 \( -type d -printf 'folder  %p\n' \) -o \( -type l -printf 'link  %p -> %l\n' \)) |
      sed "s|  \./|  $d/|"
  done | sort
}

# The width and height of a PNG picture ("640 480"); nothing for another file.
png_size() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
if d[:8] == b"\x89PNG\r\n\x1a\n": print(*struct.unpack(">II", d[16:24]))' "$1"
}

# Waits until the clock reads a later second than when called: a session
# started after it has a folder of its own (folders are named by the second).
next_second() {
  local now
  now=$(date +%s)
  while [ "$(date +%s)" = "$now" ]; do sleep 0.05; done
}

# ---- fresh roots ---------------------------------------------------------------
for v in $(compgen -e | grep '^Q5_' || true); do unset "$v"; done
i=$work/instrument
c=$work/c
e1=$i/SD_CARD/Korvane/E1
data=$e1/DATA
export Q5_INSTRUMENT_ROOT=$i Q5_DRIVE_C=$c Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
# Every program runs headless, with or without DISPLAY: a picture or an
# input script is how the steps look at its windows.
export Q5_AUDIO=null Q5_DISPLAY=headless
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
# What the steps compare must not take from the machine: the printed page's
# words are placed with the set-up's fonts alone (the tests' own fontconfig),
# times are read in one zone and the texts in one locale.
sed -e "s#@Q5_TEST_FONT_DIR@#/usr/share/fonts/truetype/dejavu#g" -e "s#@Q5_TEST_FONT_CACHE@#$work/fontconfig-cache#g" \
  "$repo/platform/testing/fonts.conf.in" >"$work/fonts.conf"
unset FONTCONFIG_PATH FONTCONFIG_SYSROOT LANGUAGE
export FONTCONFIG_FILE=$work/fonts.conf LC_ALL=C.UTF-8 TZ=UTC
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
grep -q "^Pulse shots kept: [1-9]" "$log/record-e1.txt" || fail "no pulse shots kept"
e1session=$(newest)
[ -n "$e1session" ] || fail "no session folder on the card"
[ -s "$data/$e1session/Setup92.ini" ] || fail "the session has no Setup92.ini"
windows_path="\\SD_CARD\\Korvane\\E1\\DATA\\${e1session//\//\\}\\"
grep -qxF "Session folder: $windows_path" "$log/record-e1.txt" || fail "the session folder printed is not $windows_path"
# What the reports and the stored tables of this session must show: its
# start ("16/12/26 08:30:00", from its folder's name), its length (70 s by
# default, "00д00:01:10") and its last jitter measurement.
seconds=$(sed -n 's/^Seconds recorded: //p' "$log/record-e1.txt")
[ "$seconds" = 70 ] || fail "$seconds seconds recorded, not 70"
started=$(echo "$e1session" | sed -E 's|^[0-9]+_[0-9]+/[0-9]{2}([0-9]{2})_([0-9]+)_([0-9]+)/([0-9]+)_([0-9]+)_([0-9]+)$|\3/\2/\1 \4:\5:\6|')
length=$(printf '%02dд%02d:%02d:%02d' $((seconds / 86400)) $((seconds / 3600 % 24)) $((seconds / 60 % 60)) $((seconds % 60)))
jitter=$(sed -n 's/^Jitter: .*(last \([0-9.]*\) UI).*/\1/p' "$log/record-e1.txt")
[ -n "$jitter" ] || fail "no jitter measurement printed"

for kind in A_F A_R; do
  step "record a cable session $kind"
  next_second # a session folder of its own
  run "record-$kind" instrument --cable "$kind" --seconds 60
  grep -q "^Kind: $kind" "$log/record-$kind.txt" || fail "not a $kind session"
  grep -q "^Snapshots kept: [1-9]" "$log/record-$kind.txt" || fail "no snapshots kept"
done

step "record a voice-channel session"
next_second
run record-voice instrument --voice
[ "$(grep -c '^P.862 result at second' "$log/record-voice.txt")" -ge 2 ] || fail "fewer than two P.862 results"
grep -q "^Multi-tone snapshot at second" "$log/record-voice.txt" || fail "no multi-tone snapshot"

# ---- the archive ---------------------------------------------------------------
step "open the archive browser"
# The recordings left caches of their own: gone, the browser must write them
# again for the folders it shows, each holding the count and the bytes of
# the sessions below it.
find "$data" -name FolderParam.ttt -delete
Q5_SCREENSHOT="$work/out/archive.png" run archive instrument --quiet --windows --idle --open archive
[ "$(png_size "$work/out/archive.png")" = "640 480" ] || fail "no 640 x 480 picture of the archive browser"
python3 - "$data" >"$log/caches.txt" <<'PY' || fail "the archive's caches are wrong: $(head -n 5 "$log/caches.txt")"
# Each folder below DATA, down to the sessions, holds "FolderParam.ttt" (the
# highest kind, 12, then a count and bytes for each of the 13 kinds, as
# 32-bit words): its counts add up to the sessions below it, its bytes to
# their files.
import os, struct, sys
data = sys.argv[1]
def listed(folder):  # as the browser lists: no links, no names beginning with "."
    return [e for e in os.scandir(folder) if not e.name.startswith('.') and not e.is_symlink()]
def sessions(folder):  # (count, bytes) of the session folders below
    subs = [e for e in listed(folder) if e.is_dir()]
    if not subs:
        return 1, sum(e.stat().st_size for e in listed(folder) if e.is_file() and e.name != 'FolderParam.ttt')
    found = [sessions(e.path) for e in subs]
    return sum(c for c, _ in found), sum(b for _, b in found)
bad = []
for folder, _, _ in list(os.walk(data))[1:]:
    path = os.path.join(folder, 'FolderParam.ttt')
    raw = open(path, 'rb').read() if os.path.isfile(path) else b''
    if len(raw) != 108:
        bad.append(f'{folder}: no FolderParam.ttt of 108 bytes')
        continue
    words = struct.unpack('<27I', raw)
    got = (words[0], sum(words[1::2]), sum(words[2::2]))
    if got != (12, *sessions(folder)):
        bad.append(f'{path}: highest kind, sessions and bytes {got}, expected {(12, *sessions(folder))}')
if sessions(data)[0] != 4:
    bad.append(f'{sessions(data)[0]} sessions below DATA, 4 recorded')
print('\n'.join(bad))
sys.exit(1 if bad else 0)
PY

step "reload the E1 session"
Q5_SCREENSHOT="$work/out/stored.png" run reload instrument --open tables --session "$windows_path"
grep -qF "Opening the stored session $windows_path on" "$log/reload.txt" || fail "the stand-in did not say it opens $windows_path"
[ "$(png_size "$work/out/stored.png")" = "640 480" ] || fail "no 640 x 480 picture of the stored session's tables"
# The tables are drawn from the session loaded: a copy of it whose start
# ("SysTime.ini", two 16-byte times) is an hour later looks otherwise.
copy=$(dirname "$data/$e1session")/23_59_59
cp -a "$data/$e1session" "$copy"
python3 - "$copy/SysTime.ini" <<'PY'
import struct, sys
words = list(struct.unpack('<16H', open(sys.argv[1], 'rb').read()))
words[4], words[12] = (words[4] + 1) % 24, (words[12] + 1) % 24
open(sys.argv[1], 'wb').write(struct.pack('<16H', *words))
PY
Q5_SCREENSHOT="$work/out/stored-later.png" run reload-later instrument --open tables --session "${windows_path%\\*\\}\\23_59_59\\"
rm -rf "$copy"
! cmp -s "$work/out/stored.png" "$work/out/stored-later.png" || fail "the stored tables do not show the session's own start"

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
# The session's own figures: the instrument, the start, the length, the
# jitter; the summary gathers the report; "Prop.dat" holds the length.
report=$(iconv -f cp1251 -t utf-8 "$reports/Report000.html" | sed 's/<[^>]*>/ /g' | tr -s ' \n' ' ')
for want in "№0151201" "Сеанс $started $length" "Джиттер,ЕИ $jitter"; do
  [[ $report == *"$want"* ]] || fail "Report000.html does not show \"$want\""
done
iconv -f cp1251 -t utf-8 "$reports/_SUMMARY.html" | sed 's/<[^>]*>/ /g' | tr -s ' \n' ' ' | grep -qF "${report#*№0151201}" ||
  fail "_SUMMARY.html does not gather the report"
[ "$(od -An -j4 -N4 -td4 "$reports/Prop.dat" | tr -d ' ')" = "$seconds" ] || fail "Prop.dat does not hold the session's $seconds seconds"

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
grep -q "Zentor Q-5 №0151201" "$work/out/tables.txt" || fail "the PDF's text does not name the instrument"
grep -q "Сеанс $started  *$length" "$work/out/tables.txt" || fail "the PDF's text has no line \"Сеанс $started $length\""
grep -q "^Джиттер,ЕИ  *$jitter\$" "$work/out/tables.txt" || fail "the PDF's text does not show the jitter $jitter"
title=$(pdfinfo "$work/out/tables.pdf" | sed -n 's/^Title: *//p')
[[ $title == "Zentor Q-5 №0151201"* ]] || fail "the PDF's title \"$title\" does not name the instrument"

# ---- help ----------------------------------------------------------------------
step "open a help topic from the main window (F1)"
# The browser stand-in writes its command line whole, then renames it, so
# that the file is there only once complete.
cat >"$work/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/browser.tmp" && mv "$work/browser.tmp" "$work/browser.txt"
EOF
chmod +x "$work/browser.sh"
cat >"$work/help.txt" <<'EOF'
wait "Zentor Q-5 Commander"
key 32804 112
sleep 500
EOF
run help env Q5_WEB_BROWSER="$work/browser.sh" bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/help.png" exec "$3"' \
  _ "$work/out" "$work/help.txt" "$c/Korvane/Q5Cmd/Q5_Cmd.exe"
# The browser may start after the commander ended: a generous bound for a
# loaded machine, left as soon as the file is there.
until=$((SECONDS + 120))
while [ ! -e "$work/browser.txt" ] && [ $SECONDS -le $until ]; do sleep 0.1; done
[ -s "$work/browser.txt" ] || fail "F1 started no web browser within 120 s"
url=$(head -n 1 "$work/browser.txt")
page=${url#file://}
page=${page%%#*}
topic=${url#*#}
# With no session loaded, the main window's topic is that of the set-up's
# registration kind, error measurement; the page is the commander's own.
[ "$topic" = REGMETERR ] || fail "the help address $url names the topic \"$topic\", not REGMETERR"
[ "$page" = "$c/Korvane/Q5Cmd/Q5CmdHelp.html" ] || fail "the help address $url names another page than the commander's"
# The topic's anchor leads to its text: the heading of "RegMetErr" in the
# help set.
heading=$(head -n 1 "$repo"/desktop/help/content/Text/RegMetErr.txt | iconv -f cp1251 -t utf-8 | sed 's/^<[^>]*>//; s/\r$//')
[ -n "$heading" ] || fail "the help set's RegMetErr has no heading"
python3 - "$page" "$topic" "$heading" >"$log/topic.txt" 2>&1 <<'PY' || fail "$(cat "$log/topic.txt")"
import html, re, sys
page, topic, heading = sys.argv[1:]
text = open(page, 'rb').read().decode('cp1251')
at = re.search(r'(?i)<a\s+(name|id)\s*=\s*"%s"[^>]*>' % re.escape(topic), text)
if not at:
    sys.exit(f'{page} has no anchor {topic}')
after = html.unescape(re.sub(r'<[^>]*>', ' ', text[at.end():at.end() + 1000]))
if not ' '.join(after.split()).startswith(heading):
    sys.exit(f'the text at the anchor {topic} does not begin with its heading "{heading}"')
PY

# ---- install, update, remove ---------------------------------------------------
# The commander goes onto C:, over the copy the steps above used and beside
# the archive they filled, which its removal must keep. The program folder
# is the installer's to replace and remove; everything else of the user's
# (the archive and reports, the other drive, the desktop, the other menu
# entries, the instrument) is compared by checksum, with its folders, once
# the commander is removed.
d=$work/d
mkdir -p "$d" "$XDG_DATA_HOME/applications"
echo "the user's own notes" >"$d/notes.txt"
echo "the user's own file" >"$HOME/Desktop/mine.txt"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true\n' >"$XDG_DATA_HOME/applications/other.desktop"
export Q5_DRIVE_D=$d
installed=$c/Korvane/Q5Cmd

step "install the commander onto C:, where the archive is"
# A line of the user's own in the commander's default.txt, which the
# install must keep.
printf 'HTMLEditor = Z:\\usr\\bin\\xdg-open\r\n' >>"$installed/default.txt"
user_files() { tree_sums "$c" "$d" "$HOME" "$i" | grep -v "  $installed\(/\| \|$\)" || true; }
user_files >"$work/before.sums"
sums "$c/Korvane/Q5Archive" >"$work/archive.sums"
[ -s "$work/archive.sums" ] || fail "C: holds no archive"
[ -n "$(find "$c/Korvane/Q5Archive/Reports" -type f)" ] || fail "C: holds no reports"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'choose 1002 "C:"' 'press 1000' >"$work/install.txt"
run install bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/installed.png" exec "$3"' \
  _ "$work/out" "$work/install.txt" "$delivery/q5-install"
[ -x "$installed/Q5_Cmd.exe" ] || fail "no C:\\Korvane\\Q5Cmd\\Q5_Cmd.exe"
# Every file of the delivery's CMD, but "default.txt", which keeps the lines
# the user had in it.
(cd "$delivery/CMD" && find . -type f ! -name ".*" ! -name default.txt -print0 | sort -z | xargs -0r sha256sum) >"$work/cmd.sums"
(cd "$installed" && sha256sum -c --quiet "$work/cmd.sums") >"$log/installed.txt" 2>&1 ||
  fail "the installed folder differs from the delivery's CMD: $(head -n 5 "$log/installed.txt")"
grep -qF 'HTMLEditor = Z:\usr\bin\xdg-open' "$installed/default.txt" || fail "the install replaced the user's default.txt"
grep -q 'FullPath.*C:\\\\Korvane\\\\Q5Cmd\\\\Q5_Cmd.exe' "$work/registry/HKEY_LOCAL_MACHINE.reg" ||
  fail "\"FullPath\" does not name the installed program"
menu_folder="$XDG_DATA_HOME/applications/Zentor Q-5"
menu="$menu_folder/Zentor Q-5 Commander.desktop"
desk="$HOME/Desktop/Zentor Q-5 Commander.desktop"
for link in "$menu" "$desk"; do
  [ -e "$link" ] || fail "no shortcut $link"
  desktop-file-validate "$link" >"$log/validate.txt" 2>&1 || fail "$link: $(cat "$log/validate.txt")"
  grep -qF "$installed/Q5_Cmd.exe" "$link" || fail "$link does not start the installed program"
done

step "update the instrument over the link"
device=$work/device
cp -a "$i" "$device"
card=$device/SD_CARD
de1=$card/Korvane/E1
mkdir -p "$work/device-run" "$work/device-run2"
on_device() { env Q5_INSTRUMENT_ROOT="$device" Q5_REGISTRY_ROOT="$device/.registry" Q5_RUNTIME_DIR="$work/device-run" "$@"; }
# What the instrument keeps of its user's, found from the instrument
# itself: what its user's work writes on the device and the set-up and
# profile folders its code names, each with a file of the user's in it (the
# paths, relative to the card, in kept.txt).
run user-files on_device bash "$repo/desktop/install/tests/user-files.sh" "$bin" "$device" "$work/kept.txt"
grep -qx 'Korvane/E1/INI_A_F' "$work/kept.txt" || fail "the instrument's own folders were not found: $(tr '\n' ' ' <"$work/kept.txt")"
# The instrument records once more with its event log on; Tobrix shows that log.
run logged on_device "$bin/zentor-q5" --quiet --log --seconds 10
# Tobrix lists every event after "Вкл."; the picture of no log at all
# tells an empty list.
tobrix_shot() { printf '%s\n' 'wait "Tobrix"' 'press 1005' "shot $work/out/$1.png" >"$work/$1.txt"; }
tobrix_shot tobrix-before
tobrix_shot tobrix-empty
mkdir -p "$work/no-log"
run tobrix-empty env Q5_INSTRUMENT_ROOT="$work/no-log" Q5_INPUT_SCRIPT="$work/tobrix-empty.txt" "$bin/tobrix"
run tobrix-before on_device Q5_INPUT_SCRIPT="$work/tobrix-before.txt" "$bin/tobrix"
! cmp -s "$work/out/tobrix-before.png" "$work/out/tobrix-empty.png" || fail "Tobrix lists none of the events"
mkdir -p "$device/.registry"
printf '[SOFTWARE\\Apps\\Korvane\\ZentorQ5\\Version]\n"ProductVersion"=dword:00000005\n"FileVersion"=dword:0000000c\n' \
  >"$device/.registry/HKEY_LOCAL_MACHINE.reg"
# Each folder and file the shipped descriptor keeps (the AutoCopy folder at
# the card's top) holds something of the user's too, the archive with its
# sessions among them.
echo "Korvane/E1/DATA" >>"$work/kept.txt"
while IFS='=' read -r key value; do
  value=${value%$'\r'}
  case $key in ExcludeFolder[0-9][0-9] | ExcludeFile[0-9][0-9]) ;; *) continue ;; esac
  [ -n "$value" ] || continue
  if [ "$value" = AutoCopy ]; then path=$value; else path=Korvane/E1/$value; fi
  echo "$path" >>"$work/kept.txt"
  if [ "${key#ExcludeFolder}" != "$key" ]; then
    mkdir -p "$card/$path"
    head -c 300 /dev/urandom >"$card/$path/the user's.bin"
  elif [ ! -e "$card/$path" ]; then
    head -c 60 /dev/urandom >"$card/$path"
  fi
done <"$delivery/UPDATE0000.txt"
# The checksums of every file below a kept folder and of every kept file.
kept_sums() {
  local path
  sort -u "$work/kept.txt" | while IFS= read -r path; do
    if [ -d "$card/$path" ]; then sums "$card/$path"; elif [ -e "$card/$path" ]; then sha256sum "$card/$path"; fi
  done | sort
}
kept_sums >"$work/kept.sums"
[ "$(wc -l <"$work/kept.sums")" -gt "$(sort -u "$work/kept.txt" | wc -l)" ] || fail "too little of the user's to keep"
# A wrong answer word answers nothing: the update does not begin and the
# device stays as it was.
tree_sums "$device" >"$work/device.sums"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer ok' 'press 1009' >"$work/update-wrong.txt"
code=0
env Q5_RAPI_ROOT="$device" bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/not-updated.png" exec "$3"' \
  _ "$work/out" "$work/update-wrong.txt" "$delivery/q5-install" >"$log/update-wrong.txt" 2>&1 || code=$?
[ "$code" = 5 ] || fail "an update script answering with a word its question has no button for ended with $code, not 5"
grep -q 'update-wrong.txt:2: the message box' "$log/update-wrong.txt" && grep -q 'has no button "ok"' "$log/update-wrong.txt" ||
  fail "the wrong answer was not named: $(head -n 3 "$log/update-wrong.txt")"
tree_sums "$device" | diff "$work/device.sums" - >"$log/device.txt" || fail "the device changed: $(head -n 5 "$log/device.txt")"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer yes' 'answer ok' 'press 1009' >"$work/update.txt"
run update env Q5_RAPI_ROOT="$device" bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/updated.png" exec "$3"' \
  _ "$work/out" "$work/update.txt" "$delivery/q5-install"
# Nothing kept may be lost or changed (the delivery may add to the folders).
kept_sums >"$work/kept-after.sums"
comm -23 "$work/kept.sums" "$work/kept-after.sums" | sed "s|^[0-9a-f]*  $card/||" >"$log/lost.txt"
[ ! -s "$log/lost.txt" ] || fail "the update lost or changed what it keeps: $(head -n 5 "$log/lost.txt" | tr '\n' ' ')"
# Every delivered file is on the card as delivered: one listing of the card,
# its names found without regard to case, as the link finds them.
declare -A on_card=()
while IFS= read -r -d '' file; do
  name=${file#"$card/"}
  on_card[${name,,}]=$file
done < <(find "$card" -type f -print0)
delivered=0
while IFS= read -r -d '' file; do
  name=${file#./}
  delivered=$((delivered + 1))
  target=${on_card[${name,,}]:-}
  [ -n "$target" ] && cmp -s "$delivery/Zavovid/$name" "$target" || fail "the device lacks the new $name"
done < <(cd "$delivery/Zavovid" && find . -type f ! -name ".*" -print0)
[ "$delivered" -gt 0 ] || fail "the delivery's Zavovid is empty"

step "start the updated programs from the instrument"
# What the device holds must be enough to run: the programs start from the
# card (marked as programs, as the README has the user do) and load none of
# their libraries from the build.
chmod +x "$de1/zentor-q5" "$de1/zentor-q5-main" "$de1/tobrix"
tobrix_shot tobrix-after
run tobrix-after on_device Q5_INPUT_SCRIPT="$work/tobrix-after.txt" "$de1/tobrix"
cmp -s "$work/out/tobrix-before.png" "$work/out/tobrix-after.png" ||
  fail "Tobrix shows other events after the update (tobrix-before.png, tobrix-after.png)"
sessions_before=$(find "$de1/DATA" -mindepth 3 -maxdepth 3 -type d | wc -l)
run updated on_device Q5_RUNTIME_DIR="$work/device-run2" LD_DEBUG=libs "$de1/zentor-q5" --quiet --seconds 10
from_build=$(grep -o "calling init: $bin/[^ ]*" "$log/updated.txt" | sed 's/^calling init: //' | sort -u || true)
[ -z "$from_build" ] || fail "the updated stand-in loads from the build, not from the instrument: $from_build"
[ "$(find "$de1/DATA" -mindepth 3 -maxdepth 3 -type d | wc -l)" -eq $((sessions_before + 1)) ] ||
  fail "the updated stand-in recorded no session on the updated card"

step "remove the commander, keeping its archive (\"Нет\")"
# A wrong answer word answers nothing: the question's default ("Да", with
# the archive) is not taken, the program ends with 5 and C: stays as it was.
tree_sums "$c" >"$work/c.sums"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer ok' 'press 1001' >"$work/remove-wrong.txt"
code=0
bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/not-removed.png" exec "$3"' \
  _ "$work/out" "$work/remove-wrong.txt" "$delivery/q5-install" >"$log/remove-wrong.txt" 2>&1 || code=$?
[ "$code" = 5 ] || fail "a removal script answering with a word its question has no button for ended with $code, not 5"
tree_sums "$c" | diff "$work/c.sums" - >"$log/c.txt" || fail "C: changed: $(head -n 5 "$log/c.txt")"
printf '%s\n' 'wait "Установка Zentor Q-5"' 'answer no' 'press 1001' >"$work/remove.txt"
run remove bash -c 'cd "$1" && Q5_INPUT_SCRIPT="$2" Q5_SCREENSHOT="$1/removed.png" exec "$3"' \
  _ "$work/out" "$work/remove.txt" "$delivery/q5-install"
[ ! -e "$installed" ] || fail "C:\\Korvane\\Q5Cmd is still there"
sums "$c/Korvane/Q5Archive" | cmp -s - "$work/archive.sums" || fail "the archive C:\\Korvane\\Q5Archive changed"
[ ! -e "$menu" ] && [ ! -e "$desk" ] || fail "a shortcut is still there"
[ ! -e "$menu_folder" ] || fail "the menu folder $menu_folder is still there"
grep -q '"FullPath"=sz:""' "$work/registry/HKEY_LOCAL_MACHINE.reg" || fail "\"FullPath\" was not emptied"
user_files >"$work/after.sums"
diff "$work/before.sums" "$work/after.sums" >"$log/sums.txt" || fail "the user's files changed: $(head -n 5 "$log/sums.txt")"

step "record a session with scripts/run.sh while the commander is open"
# The commander of C: is an older one (a byte more) and runs: run.sh puts
# the built one in its place beside it, and the running one goes on.
place_commander "$c"
cmdexe=$c/Korvane/Q5Cmd/Q5_Cmd.exe
printf '\n' >>"$cmdexe"
# Open with its main window until it is ended (an input script that waits).
printf '%s\n' 'wait "Zentor Q-5 Commander"' 'sleep 600000' >"$work/open.txt"
(cd "$work/out" && Q5_INPUT_SCRIPT=$work/open.txt exec "$cmdexe") >"$log/commander-open.txt" 2>&1 &
open=$!
wait_until() { # wait_until SECONDS COMMAND...: true once COMMAND holds
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}
running_from() { [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ]; }
wait_until 60 running_from $open "$cmdexe" || fail "the commander did not start: $(cat "$log/commander-open.txt")"
sessions_before=$(find "$data" -mindepth 3 -maxdepth 3 -type d | wc -l)
next_second
run run-sh env Q5_BUILD_DIR="$build" Q5_RUNTIME_DIR="$work/instrument-run" bash "$repo/scripts/run.sh" --quiet --seconds 10
[ "$(find "$data" -mindepth 3 -maxdepth 3 -type d | wc -l)" -eq $((sessions_before + 1)) ] ||
  fail "run.sh recorded no session"
cmp -s "$bin/vn4" "$cmdexe" || fail "run.sh left the older commander in place"
kill -0 $open 2>/dev/null || fail "the open commander ended: $(cat "$log/commander-open.txt")"
# The same commander again is left as it is (the file is not written anew).
placed=$(stat -c %i "$cmdexe")
next_second
run run-sh-again env Q5_BUILD_DIR="$build" Q5_RUNTIME_DIR="$work/instrument-run" bash "$repo/scripts/run.sh" --quiet --seconds 10
[ "$(stat -c %i "$cmdexe")" = "$placed" ] || fail "run.sh placed the same commander again"
[ -z "$(find "$c/Korvane/Q5Cmd" -name '*.new-*')" ] || fail "run.sh left a file beside the commander"
kill $open
wait $open || true
open=

echo "journeys: all $n steps passed"
