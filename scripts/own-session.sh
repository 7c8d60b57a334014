# Sourced by scripts/test.sh (and scripts/own-session-test.sh, which checks
# it): how the test run keeps a hang-up or Ctrl-C the caller ignored.
#
# ctest starts each test program with every signal at its default, and
# ninja takes a hang-up as a stop even when the caller ignored it: both would
# undo a hang-up or Ctrl-C ignored by the caller (nohup, a script's
# background job). So the builds, ctest and the journeys run in a session of
# their own: a hang-up or Ctrl-C sent to the script's process group (by a
# terminal, or by a shell to its job) reaches them only through the script,
# passed on when the script takes it and not at all when the caller had it
# ignored (a signal ignored at a script's start cannot be trapped). The test
# programs ignore again what the caller ignored (ignored_end_signals).

# in_own_session COMMAND...: runs COMMAND in a session of its own, passes on
# to it the end signals this shell takes, and returns COMMAND's exit code.
in_own_session() {
  local rc signal
  # The traps stand before the command starts: a signal that came between
  # would end this shell and leave the command running on its own.
  own_session_pid="" own_session_signalled=0
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064 # the signal's name is fixed here
    trap "own_session_signalled=1; [ -z \"\$own_session_pid\" ] || kill -$signal -- -\$own_session_pid 2>/dev/null" $signal
  done
  setsid "$@" &
  own_session_pid=$!
  while :; do
    own_session_signalled=0 rc=0
    wait "$own_session_pid" || rc=$?
    # A trapped signal ends the wait before the run: wait for the run itself,
    # whose exit code the next wait gives.
    [ "$own_session_signalled" = 1 ] && [ "$rc" -gt 128 ] || break
  done
  trap - HUP INT TERM
  return "$rc"
}

# ignored_end_signals [MASK]: the end signals (of HUP, INT and TERM) that a
# signal mask in hexadecimal ignores, as /proc/PID/status shows it in
# "SigIgn:" (bit N-1 stands for signal N), blank-separated; without MASK
# those this shell ignores.
ignored_end_signals() {
  local mask=${1:-$(awk '/^SigIgn:/ { print $2 }' "/proc/$$/status")} names="" pair
  for pair in HUP:1 INT:2 TERM:15; do
    (( 16#$mask & (1 << (${pair#*:} - 1)) )) && names+="${pair%%:*} "
  done
  echo "${names% }"
}
