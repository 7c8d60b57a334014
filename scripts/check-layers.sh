#!/usr/bin/env bash
# Checks that the rooms of the instrument include only downwards:
#   platform < tables < dsp, spectrum, halbrik < core/data < core/engine
#   < core/state < core/widgets < windows/framework < windows/e1,
#   windows/voice_cable < host < eventlog, desktop
# A room may include its own headers, those of its level and those below. A
# header name found both above and at or below the including room's level is
# taken as the lower one. Tests, fuzz targets, benchmarks and demonstration
# programs are not rooms.
# Usage: check-layers.sh [ROOT] (default: the repository).
set -u
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

# "level:folder" from the bottom up.
rooms=(
  0:platform
  1:instrument/tables
  2:instrument/dsp 2:instrument/spectrum 2:instrument/halbrik
  3:instrument/core/data
  4:instrument/core/engine
  5:instrument/core/state
  6:instrument/core/widgets
  7:instrument/windows/framework
  8:instrument/windows/e1 8:instrument/windows/voice_cable
  9:instrument/host
  10:instrument/eventlog 10:desktop
)

# The files of a room, without its tests, fuzz targets and benchmarks.
files() {
  find "$1" \( -name tests -o -name tests_desktop -o -name tests_across -o -name fuzz -o -name bench -o -name demo \) -prune \
    -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print 2>/dev/null
}

# "level folder name" of every header, then "level folder file include" of
# every quoted include; one awk pass judges them.
{
  for entry in "${rooms[@]}"; do
    level=${entry%%:*} dir=${entry#*:}
    [ -d "$dir" ] || continue
    files "$dir" | grep -E '\.(h|hpp)$' | sed -E "s|.*/|H $level $dir |"
  done
  for entry in "${rooms[@]}"; do
    level=${entry%%:*} dir=${entry#*:}
    [ -d "$dir" ] || continue
    files "$dir" | xargs -r grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
      sed -E "s|^([^:]+):[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\".*|I $level $dir \\1 \\2|"
  done
} | awk '
  $1 == "H" { if (!($4 in low) || $2 + 0 < low[$4]) { low[$4] = $2 + 0; at[$4] = $3 } next }
  $1 == "I" {
    n = split($5, parts, "/"); name = parts[n]
    if ((name in low) && low[name] > $2 + 0) {
      printf "%s includes \"%s\" of %s, which stands above %s\n", $4, $5, at[name], $3
      bad = 1
    }
  }
  END {
    if (bad) exit 1
    print "layers: every room of the instrument includes only downwards"
  }'
