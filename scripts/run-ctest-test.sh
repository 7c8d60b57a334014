#!/usr/bin/env bash
# The test run's rule for running entries again (scripts/run-ctest.sh), on
# small ctest projects of its own: an entry whose only fault is LeakSanitizer's
# tracer crashing at its exit runs once more, alone and named; beside it, an
# entry that failed for anything else (an assertion's abort, a failed test,
# SIGKILL, the test main's refusal, an exit code of its own, a time-out)
# fails the run, however it would do the second time, and so does a tracer
# line in an entry whose tests did not all pass, or that stopped before
# gtest's full summary, or beside any other fault in its own output.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An entry's script: what it prints, then how it ends, the first time only
# when ONCE is given (a marker file remembers the first run).
entry() { # entry NAME ONCE OUTPUT END
  local name=$1 once=$2 output=$3 end=$4
  {
    echo 'set -u'
    if [ "$once" = once ]; then
      echo "[ -e '$project/$name.ran' ] && { echo '[  PASSED  ] 2 tests.'; exit 0; }"
      echo ": > '$project/$name.ran'"
    fi
    printf '%s\n' "$output"
    echo "$end"
  } >"$project/$name.sh"
  echo "add_test(NAME $name COMMAND sh [==[$project/$name.sh]==])" >>"$project/CMakeLists.txt"
}

passed='echo "[==========] 2 tests from 1 test suite ran. (5 ms total)"; echo "[  PASSED  ] 2 tests."'
tracer='echo "Tracer caught signal 11: addr=0x0 pc=0x4f sp=0x7f" >&2; echo "==7==LeakSanitizer has encountered a fatal error." >&2'
abort='kill -ABRT $$'

fail=0
# check NAME EXPECTED-EXIT EXPECTED-RERUN: runs the rule on the project made
# by the entries given after it (NAME ONCE OUTPUT END, four words each).
check() {
  local what=$1 code=$2 rerun=$3
  shift 3
  project=$work/$(echo "$what" | tr -c 'a-z0-9\n' '_')
  mkdir -p "$project"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(p NONE)\nenable_testing()\n' >"$project/CMakeLists.txt"
  while [ $# -ge 4 ]; do
    entry "$1" "$2" "$3" "$4"
    shift 4
  done
  cmake -S "$project" -B "$project/build" >/dev/null 2>&1 || { echo "$what: the project did not configure"; fail=1; return; }
  local out got
  out=$(bash "$here/run-ctest.sh" "$project/build" -j 4 --timeout 5 2>&1)
  got=$?
  if [ "$got" -ne "$code" ]; then
    echo "$what: the run ended with $got, not $code"
    fail=1
  fi
  local said
  # The names in the order the entries ended, which is the machine's: sorted.
  said=$(grep -o "crashed at the exit of .* after" <<<"$out" | sed 's/^crashed at the exit of //; s/ after$//' |
    tr ' ' '\n' | sort | paste -sd' ')
  if [ "$said" != "$rerun" ]; then
    echo "$what: ran again \"$said\", not \"$rerun\""
    fail=1
  fi
}

check "the tracer alone" 0 "tracer" \
  tracer once "$passed; $tracer" "$abort" \
  fine no "$passed" "exit 0"
check "the tracer in two entries" 0 "tracer-1-of-2 tracer-2-of-2" \
  tracer-1-of-2 once "$passed; $tracer" "$abort" \
  tracer-2-of-2 once "$passed; $tracer" "$abort"
check "the tracer beside a failed assertion" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  asserts once "echo \"prog: x.cpp:9: void f(): Assertion \\\`n > 0' failed.\" >&2" "$abort"
check "the tracer beside an abort without a word" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  aborts once "echo '[ RUN      ] A.B'" "$abort"
check "the tracer beside SIGKILL" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  killed once "echo '[ RUN      ] A.B'" 'kill -KILL $$'
check "the tracer beside the test main's refusal" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  refused once "echo 'test environment: cannot make a home' >&2" "exit 2"
check "the tracer beside a program's own exit code" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  own once "$passed" "exit 3"
check "the tracer beside a failed test" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  failed once "echo '[  FAILED  ] A.B (1 ms)'" "exit 1"
check "the tracer beside a time-out" 1 "" \
  tracer once "$passed; $tracer" "$abort" \
  slow once "echo '[ RUN      ] A.B'" "sleep 60"
check "the tracer after a failed test of its own" 1 "" \
  mixed once "echo '[  FAILED  ] A.B (1 ms)'; $passed; $tracer" "$abort"
check "the tracer where the program's own exit code ends it" 1 "" \
  mixed once "$passed; $tracer" "exit 1"
check "the tracer that crashes again" 1 "tracer" \
  tracer no "$passed; $tracer" "$abort"
# A fault beside the tracer's line in the same entry, each of the kinds the
# rule knows: the entry is not run again.
while IFS='|' read -r kind line; do
  check "the tracer beside $kind in its entry" 1 "" \
    mixed once "$passed; printf '%s\\n' ${line@Q} >&2; $tracer" "$abort"
done <<'CASES'
a failed check|x_test.cpp:12: Failure
an address report|==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010
a leak report|==7==ERROR: LeakSanitizer: detected memory leaks
a thread report|WARNING: ThreadSanitizer: data race (pid=7)
an undefined behaviour report|x.cpp:3:5: runtime error: signed integer overflow
an uncaught exception|terminate called after throwing an instance of 'std::runtime_error'
a failed assertion|prog: x.cpp:9: void f(): Assertion `n > 0' failed.
the test main's refusal|test environment: cannot make a home
CASES
# The tracer's line in an entry that stopped before gtest's own summary: a
# summary of a program a test started (or of an earlier part), then the
# crash; the tests after it never ran.
check "the tracer in an entry that stopped before its summary" 1 "" \
  stopped once "echo '[ RUN      ] A.B'; $passed; echo '[ RUN      ] A.C'; $tracer" "$abort"
# A started program's full summary and the tracer's line, then a test of the
# entry's own that began and ended by an abort without a word: the crash was
# not at the program's exit.
check "the tracer after a started program's summary, then an abort in a later test" 1 "" \
  child once "echo '[ RUN      ] A.B'; $passed; $tracer; echo '[ RUN      ] A.C'" "$abort"
check "the tracer with a summary line but not the count of tests that ran" 1 "" \
  stopped once "echo '[  PASSED  ] 2 tests.'; $tracer" "$abort"
check "the tracer before the summary" 1 "" \
  early once "$tracer; $passed" "$abort"
check "the tracer after a summary with a skipped test" 0 "skipped" \
  skipped once "echo '[==========] 3 tests from 1 test suite ran. (5 ms total)'; echo '[  PASSED  ] 2 tests.'; echo '[  SKIPPED ] 1 test, listed below:'; echo '[  SKIPPED ] A.B'; $tracer" "$abort"
[ $fail -eq 0 ] && echo "the test run runs again only an entry whose one fault is the tracer's crash"
exit $fail
