#!/usr/bin/env bash
# The test run's handling of the end signals (scripts/own-session.sh): the
# ignored ones it names for the test programs, read from signal masks worked
# out by hand and from a shell started with them ignored; and a command run
# in a session of its own, which returns the command's exit code, gets a
# hang-up, Ctrl-C or TERM sent to the caller's process group only when the
# caller takes it (passed on), and none when the caller ignored it (nohup),
# although the command itself takes them (as ctest and ninja do).
set -u
here=$(cd "$(dirname "$0")" && pwd)
lib=$here/own-session.sh
work=$(mktemp -d)
runners=()
cleanup() {
  local pgid
  for pgid in "${runners[@]}"; do kill -KILL -- "-$pgid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
# shellcheck source=own-session.sh
source "$lib"

# wait_until SECONDS COMMAND...: true once COMMAND holds, false after SECONDS.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.02
  done
}

# The names for masks as /proc shows them: bit N-1 is signal N (HUP 1, INT 2,
# QUIT 3, PIPE 13, TERM 15).
while read -r mask expected; do
  got=$(ignored_end_signals "$mask")
  [ "$got" = "${expected//,/ }" ] || { echo "mask $mask: named \"$got\", not \"${expected//,/ }\""; fail=1; }
done <<'MASKS'
0000000000000000
0000000000000001 HUP
0000000000000002 INT
0000000000004000 TERM
0000000000000003 HUP,INT
0000000000004003 HUP,INT,TERM
0000000000001004
0000000001001005 HUP
MASKS
# A shell started with signals ignored names those of its own.
for ignored in "" HUP INT TERM HUP,INT HUP,INT,TERM PIPE; do
  got=$(env --default-signal=HUP,INT,TERM ${ignored:+--ignore-signal=$ignored} \
    bash -c 'source "$1"; ignored_end_signals' - "$lib")
  want=$(tr ',' ' ' <<<"${ignored/PIPE/}")
  [ "$got" = "$want" ] || { echo "a shell ignoring \"$ignored\" named \"$got\", not \"$want\""; fail=1; }
done

# The command's exit code is the run's.
rc=0
in_own_session sh -c 'exit 7' || rc=$?
[ $rc -eq 7 ] || { echo "a command that ended with 7 gave $rc"; fail=1; }
# The command leads a session of its own: its session is its process.
read -r pid sid < <(in_own_session sh -c 'echo $$ "$(cut -d " " -f 6 /proc/$$/stat)"')
[ -n "$pid" ] && [ "$sid" = "$pid" ] || { echo "the command ran in session \"$sid\", not its own ($pid)"; fail=1; }

# run_case NAME SIGNAL IGNORED EXPECTED-GOT EXPECTED-EXIT: a runner, the
# leader of a process group of its own as a terminal's job is (with SIGNAL
# ignored when IGNORED is "ignored"), runs a command in its own session that
# takes the end signals and notes the one it gets; SIGNAL is sent to the
# runner's group once the command runs, then the command is told to end.
run_case() {
  local name=$1 signal=$2 ignored=$3 want_got=$4 want_rc=$5
  local dir=$work/$name
  mkdir -p "$dir"
  local command='trap "echo HUP >>got; exit 0" HUP; trap "echo INT >>got; exit 0" INT
    trap "echo TERM >>got; exit 0" TERM; : >started
    while [ ! -e go ]; do sleep 0.02; done'
  (cd "$dir" && exec env --default-signal=HUP,INT,TERM ${ignored:+--ignore-signal=$signal} setsid bash -c '
    echo $$ >runner
    source "$1"
    rc=0
    in_own_session env --default-signal=HUP,INT,TERM sh -c "$2" || rc=$?
    echo $rc >rc' - "$lib" "$command") >"$dir/log" 2>&1 &
  if ! wait_until 60 test -e "$dir/started" -a -s "$dir/runner"; then
    echo "$name: the command did not start"
    fail=1
    return
  fi
  local runner
  runner=$(cat "$dir/runner")
  runners+=("$runner")
  kill "-$signal" -- "-$runner"
  # A signal that reached the command directly is pending with it by now; one
  # passed on ends it through its trap before it looks for "go".
  [ -n "$ignored" ] && : >"$dir/go"
  if ! wait_until 60 test -s "$dir/rc"; then
    echo "$name: the run did not end"
    : >"$dir/go"
    fail=1
    return
  fi
  local got
  got=$(paste -sd' ' "$dir/got" 2>/dev/null)
  [ "$got" = "$want_got" ] || { echo "$name: the command got \"$got\", not \"$want_got\""; fail=1; }
  [ "$(cat "$dir/rc")" = "$want_rc" ] || { echo "$name: the run ended with $(cat "$dir/rc"), not $want_rc"; fail=1; }
}
for signal in HUP INT TERM; do
  run_case "passed-on-$signal" "$signal" "" "$signal" 0
done
for signal in HUP INT; do
  run_case "ignored-$signal" "$signal" ignored "" 0
done

[ $fail -eq 0 ] && echo "the test run passes on the end signals it takes, names those it ignores, and keeps its runs apart"
exit $fail
