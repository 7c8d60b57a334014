#!/usr/bin/env bash
# Pictures of the windows as a user works them, in one command: builds (Release)
# the instrument stand-in, records an E1 session on a root of its own, then
# drives windows with input scripts (platform/README.md) live and stored, in
# both orientations: a value changed and confirmed, the drop lists opened and
# chosen from, the check boxes clicked, F1 pressed. Each step is a PNG in the
# folder given (default build/gallery-clicks), named window-step-orientation,
# with an index.html that shows them in order. A step the program refused is
# listed with the input script's message.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-build/gallery-clicks}")
bin=${Q5_GALLERY_BIN:-}
if [ -z "$bin" ]; then
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
  cmake --build build/release --target zentor-q5 lumetra -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
  bin=$repo/build/release/bin
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instrument/SD_CARD" "$work/registry" "$work/run" "$out"
rm -f "$out"/*.png "$out/index.html"
export Q5_INSTRUMENT_ROOT=$work/instrument Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_AUDIO=null Q5_DISPLAY=headless
unset Q5_INPUT_SCRIPT Q5_SCREENSHOT Q5_SCREENSHOT_AFTER
data=$work/instrument/SD_CARD/Korvane/E1/DATA
rows=$work/rows.txt
: >"$rows"

# The stored session every stored step opens.
(cd "$work" && "$bin/zentor-q5" --quiet --seconds 120 >/dev/null)
dir=$(find "$data" -mindepth 3 -maxdepth 3 -type d | sort | tail -n 1)
rel=$(realpath --relative-to="$data" "$dir")
stored="\\SD_CARD\\Korvane\\E1\\DATA\\${rel//\//\\}\\"

# clicks NAME CAPTION STEPS OPTIONS...: runs the stand-in with a script that
# waits for the window CAPTION, then does STEPS (lines; "shot NAME-x" writes
# NAME-x-<orientation>.png after the step before it), in both orientations.
clicks() {
  local name=$1 caption=$2 steps=$3
  shift 3
  local orient
  for orient in landscape portrait; do
    local turn=() script=$work/$name-$orient.txt err=$work/err.txt
    [ "$orient" = portrait ] && turn=(--portrait)
    {
      echo "wait \"$caption\" 30000"
      echo "shot $out/$name-open-$orient.png"
      while IFS= read -r step; do
        [ -n "$step" ] || continue
        if [[ $step == shot\ * ]]; then
          echo "shot $out/${step#shot }-$orient.png"
        else
          echo "$step"
        fi
      done <<<"$steps"
    } >"$script"
    # The picture after the script ends the run.
    (cd "$work" && Q5_INPUT_SCRIPT=$script Q5_SCREENSHOT=$work/last.png Q5_SCREENSHOT_TIMEOUT=120 timeout 300 \
      "$bin/zentor-q5" --quiet --windows \
      "$@" "${turn[@]}" >/dev/null 2>"$err") || true
    local note
    note=$(grep -m 1 'Q5_INPUT_SCRIPT' "$err" || true)
    grep -o "shot $out/[^ ]*" "$script" | sed "s|shot $out/||" | while read -r png; do
      if [ -s "$out/$png" ]; then
        echo "$name|${png%.png}|$png|" >>"$rows"
      else
        echo "$name|${png%.png}||${note:-not written}" >>"$rows"
      fi
    done
  done
}

# Line settings: a line code changed shows the caption OK, changed back it goes.
clicks line "Подключение" "
choose 32814 \"AMI\"
shot line-changed
choose 32814 \"HDB3\"
shot line-back
choose 1203 \"Канал A,B\"
shot line-usage" --idle --open line

# Test pattern: port A's receive inversion clicked (it stays, checked), the
# kind changed to 55h, each with the caption OK.
clicks pattern "ПСП" "
press 1085
shot pattern-inversion
press 1085
shot pattern-inversion-again
choose 1086 \"55h Модиф\"
shot pattern-kind
choose 1092 \"Прогр.\"
shot pattern-programmable" --idle --open pattern

# Result tables: the table box dropped, a table chosen by a click and by keys.
clicks tables-live "Имитация" "
sleep 5000
choose 1182 \"Количество секунд с дефектами\"
shot tables-live-defects
key 1182 down
shot tables-live-next" --seconds 30 --open tables
clicks tables-stored "Имитация" "
choose 1182 \"Количество секунд с дефектами\"
shot tables-stored-defects
key 1182 down
key 1182 return
shot tables-stored-next" --seconds 600 --session "$stored" --open tables

# Jitter: live after a few kept shots, and stored, a record chosen.
clicks jitter-live "Джиттер" "
sleep 15000
shot jitter-live-running" --seconds 30 --open jitter
clicks jitter-stored "Джиттер" "
choose 1543 \"2\"
shot jitter-stored-record2
choose 1429 \"Спектр\"
shot jitter-stored-spectrum" --seconds 600 --session "$stored" --open jitter

# Analysis: the time labels of both channels, live and stored.
clicks analysis-live "Имитация" "
sleep 15000
shot analysis-live-15s" --seconds 30 --open analysis
clicks analysis-stored "Имитация" "
shot analysis-stored-shown" --seconds 600 --session "$stored" --open analysis

# Pulse: the result lines in both orientations, the split changed.
clicks pulse "Импульс" "
choose 1429 \"Осциллограмма\"
shot pulse-oscillogram" --seconds 600 --session "$stored" --open pulse

# The archive browser: F1 asks for its help (the help program is not copied
# here, so the browser stays as it was and nothing hangs).
clicks archive "Архив" "
key 1106 112
shot archive-f1" --seconds 600 --session "$stored" --open archive

html() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g'; }
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Zentor Q-5: windows clicked through</title>'
  echo '<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;vertical-align:top;'
  echo 'margin:6px;background:#fff;padding:4px}figcaption{font-size:13px}img{border:1px solid #888}'
  echo '.none{width:320px;color:#a00;font-size:13px}</style></head><body>'
  echo "<h1>Zentor Q-5: windows clicked through</h1><p>$(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD)</p>"
  section=""
  while IFS='|' read -r sec name file note; do
    if [ "$sec" != "$section" ]; then
      [ -z "$section" ] || echo '</div>'
      section=$sec
      echo "<h2>$(echo "$sec" | html)</h2><div>"
    fi
    if [ -n "$file" ]; then
      echo "<figure><a href=\"$file\"><img src=\"$file\" loading=\"lazy\"></a><figcaption>$(echo "$name" | html)</figcaption></figure>"
    else
      echo "<figure class=\"none\"><figcaption>$(echo "$name" | html)</figcaption>$(echo "$note" | html)</figure>"
    fi
  done <"$rows"
  [ -z "$section" ] || echo '</div>'
  echo '</body></html>'
} >"$out/index.html"
echo "$(grep -c '|.*\.png|' "$rows") pictures, $(grep -vc '|.*\.png|' "$rows") steps not done: $out/index.html"
