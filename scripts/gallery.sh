#!/usr/bin/env bash
# Pictures of every window in one command: builds (Release) the instrument
# stand-in and the help program, records the sessions it needs on roots of
# its own (E1, E1 with CAS, MTJ, the cable kinds A_N, A_E, A_D, A_F, A_R and
# a voice-channel session), writes every window of the stand-in as PNG (live and
# stored, landscape and portrait), the help parts, and the commander's windows
# (scripts/vn4-shots.sh, which builds the commander), with an index.html that
# shows them side by side under their names, into the folder given (default:
# build/gallery). A window the session does not offer is listed in the index
# with the stand-in's reason instead of a picture.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-build/gallery}")
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 lumetra -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
bin=$repo/build/release/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instrument/SD_CARD" "$work/registry" "$work/run" "$out"
rm -f "$out"/*.png "$out/index.html"
export Q5_INSTRUMENT_ROOT=$work/instrument Q5_REGISTRY_ROOT=$work/registry Q5_RUNTIME_DIR=$work/run
export Q5_AUDIO=null Q5_DISPLAY=headless
unset Q5_INPUT_SCRIPT Q5_SCREENSHOT Q5_SCREENSHOT_AFTER
e1=$work/instrument/SD_CARD/Korvane/E1
data=$e1/DATA

# The help program and its set in the instrument folder, where the library starts it.
mkdir -p "$e1"
cp "$bin/lumetra" "$e1/Lumetra.exe"
cp -r "$bin/Lumetra" "$e1/Lumetra"
cp "$bin"/Lumetra*.bmp "$e1/"

# The analysis settings the sessions start with ("Process.ini", 304 bytes):
# both channels, four graphs at once (level, frequency offset, jitter, bit
# errors) under the LOS, AIS and LOF lines, so that the analysis pictures
# draw the data.
mkdir -p "$work/instrument/Korvane/E1/DATA"
{
  printf '\x01\x01\x03\x01'
  printf '\x01\x00\x00\x00%.0s' 1 2 3
  head -c 30 /dev/zero
  printf '\x04\x00'
  for graph in '\x0b\x00\x01\x00' '\x0b\x00\x02\x00' '\x0b\x00\x03\x00' '\x02\x00\x01\x00'; do
    printf "$graph"
    head -c 12 /dev/zero
  done
  head -c 192 /dev/zero
} >"$work/instrument/Korvane/E1/DATA/Process.ini"

# Rows of the index: "section|name|file|note".
rows=$work/rows.txt
: >"$rows"

# record NAME OPTIONS...: records a session and keeps its folder in
# sessions[NAME] (Windows form, as the stand-in prints it).
declare -A sessions
record() {
  local name=$1 output
  shift
  output=$(cd "$work" && "$bin/zentor-q5" --quiet "$@")
  sessions[$name]=$(sed -n 's/^Session folder: //p' <<<"$output")
  kept+=("$(sed -n 's/^ *at: //p' <<<"$output")")
  echo "recorded $name: ${sessions[$name]}"
}
kept=()

# Removes the session folders a shot recorded: the names of one minute of
# start seconds would run out otherwise.
forget_shot_sessions() {
  local dir k keep
  while IFS= read -r dir; do
    keep=0
    for k in "${kept[@]}"; do [ "$k" -ef "$dir" ] && keep=1; done
    [ "$keep" = 1 ] || rm -rf "$dir"
  done < <(find "$data" -mindepth 3 -maxdepth 3 -type d)
  # Each recording recounted the archive's statistics caches; they are made
  # again from what is left when next read.
  find "$data" -name FolderParam.ttt -delete 2>/dev/null || true
}

# shot SECTION FILE OPTIONS...: one run of the stand-in with the main screen,
# its screen written to FILE; the run's own refusal goes into the index.
shot() {
  local section=$1 file=$2
  shift 2
  local err=$work/err.txt rc=0
  # Started in the work folder: nothing it leaves lands in the repository.
  (cd "$work" && Q5_SCREENSHOT=$out/$file Q5_SCREENSHOT_TIMEOUT=120 "$bin/zentor-q5" --quiet --windows "$@" \
    >/dev/null 2>"$err") || rc=$?
  local note="" name=${file%.png}
  if [ "$rc" -ne 0 ] || [ ! -s "$out/$file" ]; then
    note=$(grep -v '^Q5_SCREENSHOT' "$err" | head -n 1 | sed 's/^zentor-q5: //')
    [ -n "$note" ] || note="exit code $rc"
    rm -f "$out/$file"
    file=""
  fi
  forget_shot_sessions
  echo "$section|$name|$file|$note" >>"$rows"
}

record e1 --seconds 120
record cas --seconds 90 --structure PCM30C
record mtj --mtj A
record jtf --jtf A
record a_n --cable A_N --seconds 60
record a_e --cable A_E --seconds 60
record a_d --cable A_D --seconds 60
record a_f --cable A_F --seconds 20
record a_r --cable A_R --seconds 20
record voice --voice

# The E1 windows: live at session second 60 of a running recording, and on the
# stored session, in both orientations.
e1_windows="insertion sisa frames distortion line pattern profiles setup archive tables norms analysis
            intervals jitter pulse jtf jt-setup mtj"
for orient in landscape portrait; do
  turn=()
  [ "$orient" = portrait ] && turn=(--portrait)
  shot "Main screen" "main-$orient.png" --idle "${turn[@]}"
  for w in $e1_windows; do
    Q5_SCREENSHOT_AFTER=60000 shot "E1, live" "live-$w-$orient.png" --seconds 120 --open "$w" "${turn[@]}"
    shot "E1, stored" "stored-$w-$orient.png" --seconds 600 --session "${sessions[e1]}" --open "$w" "${turn[@]}"
  done
  Q5_SCREENSHOT_AFTER=30000 shot "CAS (PCM30C)" "live-cas-$orient.png" --seconds 90 --structure PCM30C \
    --open cas "${turn[@]}"
  shot "CAS (PCM30C)" "stored-cas-$orient.png" --seconds 600 --structure PCM30C --session "${sessions[cas]}" \
    --open cas "${turn[@]}"
  shot "MTJ" "stored-mtj-session-$orient.png" --seconds 600 --session "${sessions[mtj]}" --open mtj "${turn[@]}"
  Q5_SCREENSHOT_AFTER=200000 shot "MTJ" "live-mtj-run-$orient.png" --mtj A --open mtj "${turn[@]}"
  # The set-up offers its lists only in an MTJ (or JTF) registration.
  Q5_SCREENSHOT_AFTER=5000 shot "MTJ" "live-mtj-setup-$orient.png" --mtj A --open jt-setup "${turn[@]}"
  shot "JTF" "stored-jtf-session-$orient.png" --seconds 600 --session "${sessions[jtf]}" --open jtf "${turn[@]}"
  Q5_SCREENSHOT_AFTER=250000 shot "JTF" "live-jtf-run-$orient.png" --jtf A --open jtf "${turn[@]}"
  for kind in A_N A_E A_D; do
    k=${kind,,}
    for w in analysis cable-spectrum cable-setup; do
      Q5_SCREENSHOT_AFTER=30000 shot "Cable $kind" "live-$k-$w-$orient.png" --cable "$kind" --seconds 60 \
        --open "$w" "${turn[@]}"
      shot "Cable $kind" "stored-$k-$w-$orient.png" --seconds 600 --session "${sessions[$k]}" --open "$w" \
        "${turn[@]}"
    done
  done
  for w in voice afc; do
    # The spectrum of the sine the first seconds carry (the P.862 tests after
    # them show no spectrum); the response once the multi-tone signal goes
    # out, after the P.862 tests.
    after=4000
    [ "$w" = afc ] && after=45000
    Q5_SCREENSHOT_AFTER=$after shot "Voice channel" "live-voice-$w-$orient.png" --voice --open "$w" "${turn[@]}"
    shot "Voice channel" "stored-voice-$w-$orient.png" --seconds 600 --session "${sessions[voice]}" --open "$w" \
      "${turn[@]}"
  done
  for kind in A_F A_R; do
    k=${kind,,}
    w=cable-afc
    [ "$kind" = A_R ] && w=refl
    for v in "$w" cable-spectrum cable-setup; do
      [ "$kind" = A_R ] && [ "$v" = cable-spectrum ] && continue
      Q5_SCREENSHOT_AFTER=15000 shot "Cable $kind" "live-$k-$v-$orient.png" --cable "$kind" --seconds 60 \
        --open "$v" "${turn[@]}"
      shot "Cable $kind" "stored-$k-$v-$orient.png" --session "${sessions[$k]}" --open "$v" "${turn[@]}"
    done
  done
done

# The help parts, as the help program shows them: one picture per "PartNN"
# line of the index (the contents and help keys name parts listed there).
while IFS='=' read -r key part; do
  part=${part%$'\r'}
  [[ $key == Part* ]] && [ -n "$part" ] || continue
  if (cd "$e1" && Q5_SCREENSHOT=$out/help-$part.png Q5_SCREENSHOT_TIMEOUT=60 ./Lumetra.exe "$part" \
        >/dev/null 2>"$work/err.txt"); then
    echo "Help|help-$part|help-$part.png|" >>"$rows"
  else
    echo "Help|help-$part||$(head -n 1 "$work/err.txt")" >>"$rows"
  fi
done <"$e1/Lumetra/Index.txt"

# The commander's windows.
if bash scripts/vn4-shots.sh "$out/vn4" >/dev/null 2>"$work/err.txt"; then
  for png in "$out"/vn4/*.png; do
    echo "Commander|vn4-$(basename "${png%.png}")|vn4/$(basename "$png")|" >>"$rows"
  done
else
  echo "Commander|vn4||$(tail -n 1 "$work/err.txt")" >>"$rows"
fi

# The index: each section a row of pictures under their names.
html() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g'; }
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Zentor Q-5: every window</title>'
  echo '<style>body{font-family:sans-serif;background:#eee}figure{display:inline-block;vertical-align:top;'
  echo 'margin:6px;background:#fff;padding:4px}figcaption{font-size:13px}img{border:1px solid #888}'
  echo '.none{width:320px;color:#a00;font-size:13px}</style></head><body>'
  echo "<h1>Zentor Q-5: every window</h1><p>$(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD)</p>"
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
echo "$(grep -c '|.*\.png|' "$rows") pictures, $(grep -vc '|.*\.png|' "$rows") windows not offered: $out/index.html"
