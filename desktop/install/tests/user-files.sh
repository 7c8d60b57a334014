#!/usr/bin/env bash
# What the instrument keeps of its user's beside its software, found from the
# instrument itself, never from an update descriptor (a name missing from a
# descriptor could not be seen there):
# - the stand-in, as the instrument's program, writes on the instrument root
#   what its user's work leaves: a recording with its event log (as the
#   user's "default.txt" asks) and the calibration report, a jitter dump
#   from the jitter window (F5), a pulse dump from the pulse window (pause,
#   F5), a voice-channel session with its speech references, a mask made in
#   the mask editor and a session opened from the archive browser (its
#   recent list);
# - q5-user-folders names the folders the instrument's code keeps its
#   regimes' set-ups and the profiles in.
# Then a file of the user's goes into every such folder (and every folder
# the stand-in wrote), and the paths to keep are written to OUT, one a line,
# relative to the card: each folder and file of the instrument folder and of
# the card beside it, but the archive "DATA" (compared by its callers as
# they need) and the files the instrument writes again whenever they are
# missing (the imitation's inputs, the virtual module's firmware, the
# exchange file, the tables and lists it computes).
#
# usage: user-files.sh BIN_DIR ROOT OUT
# BIN_DIR holds zentor-q5 and q5-user-folders; ROOT is the instrument root
# (its card "SD_CARD"); the caller's Q5_REGISTRY_ROOT is kept. Ends non-zero,
# naming the run, when a run of the stand-in fails.
set -euo pipefail
bin=$1
root=$2
out=$3
card=$root/SD_CARD
e1=$card/Korvane/E1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$e1" "$work/run"

# The instrument's own files, written again where missing: not the user's.
own='^(EXCHANGE\.dat|Analog[NEDFR]\.Dat|ImpulsSimul\.Dat|JitterSimul\.Dat|Firmware|MTTS\.dat|sin_US\.dat|P862\.txt|p862Mapping\.dat)$'

# The user's settings, as the user writes them: the event log in both forms,
# the calibration reports where the instrument puts them by default.
[ -e "$e1/default.txt" ] || printf 'LogFileType=3\r\n' >"$e1/default.txt"
[ -e "$e1/default_CALIBR.txt" ] || printf '; the calibration reports go where they go by default\r\n' >"$e1/default_CALIBR.txt"

n=0
# stand_in SCRIPT OPTIONS...: the script's steps (";" between them) drive the
# windows, each acting once the window it acts on is shown ("wait", bounded);
# an empty script runs the stand-in without windows, which take neither a
# script nor a picture. A step that could not be done fails the run.
stand_in() {
  n=$((n + 1))
  local script=$1
  shift
  local driven=()
  if [ -n "$script" ]; then
    printf '%s\n' "${script//;/$'\n'}" >"$work/script$n.txt"
    driven=(Q5_INPUT_SCRIPT="$work/script$n.txt" Q5_SCREENSHOT="$work/shot$n.png")
  fi
  if ! (cd "$work" && env Q5_INSTRUMENT_ROOT="$root" Q5_RUNTIME_DIR="$work/run" Q5_AUDIO=null Q5_DISPLAY=headless \
      "${driven[@]}" "$bin/zentor-q5" --quiet "$@") \
      >"$work/run$n.txt" 2>&1; then
    cat "$work/run$n.txt" >&2
    echo "user-files.sh: the stand-in failed: zentor-q5 $*" >&2
    exit 1
  fi
  if grep -q "Q5_INPUT_SCRIPT:" "$work/run$n.txt"; then
    cat "$work/run$n.txt" >&2
    echo "user-files.sh: a step of the stand-in's script could not be done: zentor-q5 $*" >&2
    exit 1
  fi
}
# A dump the window's F5 wrote: a folder below FOLDER.
dumped() { # dumped FOLDER WHAT
  [ -n "$(find "$e1/$1" -mindepth 1 -maxdepth 1 -type d 2>/dev/null)" ] ||
    { echo "user-files.sh: $2 wrote nothing into $1" >&2; exit 1; }
}
# The jitter window's F5 dumps the next measurement; its text field takes the key.
stand_in 'wait "Джиттер";key 1435 116;sleep 20000' --calibration-report --open jitter --seconds 120
dumped JITTER "the jitter window's F5"
# The pulse window held ("▮▮") once it has shown pulses for a while of the
# program's clock, then F5 writes the held pulse.
stand_in 'wait "Импульс";sleep 3000;press 32785;sleep 500;key 1429 116;sleep 500' --open pulse --seconds 60
dumped ADC "the pulse window's F5"
stand_in '' --voice
# "Маски" of the cable set-up, then a new mask of the lower side.
stand_in 'wait "Настройка измерений";press 1660;wait "Редактирование масок АЧХ";press 1609;sleep 500' --cable A_F --idle --open cable-setup
# A session opened from the archive browser goes to the top of its recent list.
stand_in 'wait "Архив*";choose 999 "*" "*" "*" "*";press 1157;sleep 500' --idle --open archive

"$bin/q5-user-folders" >"$work/folders.txt"
[ -s "$work/folders.txt" ] || { echo "user-files.sh: q5-user-folders named no folder" >&2; exit 1; }
while IFS= read -r folder; do
  mkdir -p "$e1/$folder"
done <"$work/folders.txt"

# A file of the user's in every folder, of its own bytes.
: >"$out"
for entry in "$card"/* "$e1"/*; do
  name=${entry##*/}
  [ "$entry" != "$card/Korvane" ] && [ "$name" != DATA ] || continue
  [[ ! $name =~ $own ]] || continue
  if [ -d "$entry" ]; then
    head -c 777 /dev/urandom >"$entry/user's own.bin"
  fi
  echo "${entry#"$card/"}" >>"$out"
done
