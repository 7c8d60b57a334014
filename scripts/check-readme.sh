#!/usr/bin/env bash
# The README's small promises that its commands keep by their words alone:
# - a picture that a command writes (Q5_SCREENSHOT=FILE) lands in a named
#   folder, never where the command runs (the top of the repository);
# - where it says to make the programs an update put on the device
#   executable, it names every program the delivery places there.
# Usage: check-readme.sh [README] [DELIVERY_CMAKE]
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
readme=${1:-$top/README.md}
delivery=${2:-$top/desktop/install/delivery.cmake}
status=0

relative=$(grep -nE 'Q5_SCREENSHOT=[A-Za-z0-9._-]' "$readme")
if [ -n "$relative" ]; then
  echo "README: pictures written where the command runs:"
  echo "$relative"
  status=1
fi

# The device's programs: what the delivery copies or places into its E1
# folder, and the help program that place_help puts beside them.
programs=$(grep -E 'COPY_FILE|place_program\(' "$delivery" | grep -oE '\$\{_e1\}/[A-Za-z0-9._-]+' |
           sed -E 's/.*\$\{_e1\}\///' | sort -u)
if grep -qE '^place_help\(\$\{_e1\}\)' "$delivery"; then
  programs="$programs Lumetra.exe"
fi
if [ -z "$programs" ]; then
  echo "$delivery: no program placed in the device's folder found"
  status=1
fi
chmod_line=$(grep -E 'chmod \+x' "$readme" | grep -F 'q5-device')
for p in $programs; do
  if ! grep -qF "\$e/$p\"" <<<"$chmod_line"; then
    echo "README: the update's \"chmod +x\" leaves out $p"
    status=1
  fi
done
[ $status -eq 0 ] && echo "README promises kept"
exit $status
