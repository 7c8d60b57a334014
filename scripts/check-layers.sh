#!/usr/bin/env bash
# Checks that the core library's rooms include only downwards:
# data uses only the layer, engine uses data, state uses both.
set -u
cd "$(dirname "$0")/../instrument/core"
names() { (cd "$1" && ls *.h 2>/dev/null); }
status=0
check() {  # check ROOM FORBIDDEN_ROOM...
  local room=$1; shift
  for other in "$@"; do
    for h in $(names "$other"); do
      hits=$(grep -rln --include='*.cpp' --include='*.h' "#include \"$h\"" "$room" 2>/dev/null)
      if [ -n "$hits" ]; then
        echo "$room includes $other/$h from: $hits"
        status=1
      fi
    done
  done
}
check data engine state
check engine state
[ $status -eq 0 ] && echo "layers: data < engine < state"
exit $status
