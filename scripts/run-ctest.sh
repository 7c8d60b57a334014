#!/usr/bin/env bash
# Runs ctest in a build folder (the arguments after it go to ctest) and ends
# with 1 when an entry fails.
#
# Now and then LeakSanitizer's own tracer crashes at a test program's exit
# after every test of it passed ("Tracer caught signal"; its cause is not in
# our code as far as we know). Such an entry, and only such an entry, runs
# once more, and the run names it. An entry is taken for one only when its
# own output holds gtest's full summary of a whole pass (as many tests passed
# or skipped as ran, and no test started after it), the tracer's line after
# that summary and nothing else that fails (a failed test, another
# sanitizer's report, a failed assertion, an uncaught exception, the test
# main's refusal), and it ended by the abort that the tracer's crash gives
# under abort_on_error (not a time-out, another signal or an exit code of
# its own). When any failed entry is not such, nothing runs again.
set -euo pipefail
dir=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The head and the tail of a failed entry's long output are kept: the
# summary and the tracer's line stand at its end.
run=(ctest --test-dir "$dir" --output-on-failure --test-output-size-failed 4000000
  --test-output-truncation middle "$@")
if "${run[@]}" | tee "$log"; then
  exit 0
fi

# Each failed entry's name, then "again" when it is only the tracer's crash,
# else "fails". An entry's block is its result line and the output after it.
verdicts=$(awk '
  function flush() {
    if (name == "" || status ~ /^Passed/) return
    bad = failed || !tracer || !passed || status !~ /^Subprocess aborted/
    print name, (bad ? "fails" : "again")
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^[0-9]+% tests passed/ {
    flush()
    name = ""
    if ($0 ~ /% tests passed/) next
    rest = substr($0, index($0, ": ") + 2)
    name = rest; sub(/ .*/, "", name)
    status = rest; sub(/^[^ ]+ \.*/, "", status); sub(/ +[0-9.]+ sec$/, "", status)
    sub(/^ +/, "", status)
    tracer = passed = failed = ran = 0
    next
  }
  name == "" { next }
  # gtest'"'"'s full summary: the count of tests that ran, then as many passed
  # and skipped. A test that starts after it (the summary was a started
  # program'"'"'s) takes it back; only a tracer line after it is the crash at exit.
  /^\[==========\] [0-9]+ tests? from .* ran\./ { ran = $2 + 0; counted = passed = 0; next }
  /^\[ RUN      \]/ { ran = passed = 0; next }
  /^\[  PASSED  \] [0-9]+ tests?\./ { counted += $4; passed = ran > 0 && counted == ran; next }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below:/ { counted += $4; passed = ran > 0 && counted == ran; next }
  /Tracer caught signal/ { if (passed) tracer = 1 }
  /^\[  FAILED  \]|: Failure$|ERROR: (AddressSanitizer|LeakSanitizer: detected|ThreadSanitizer|UndefinedBehaviorSanitizer)|WARNING: ThreadSanitizer|runtime error:|Assertion .* failed|terminate called|^test environment: / { failed = 1 }
  END { flush() }
' "$log")
again=$(awk '$2 == "again" { print $1 }' <<<"$verdicts")
others=$(awk '$2 != "again" { print $1 }' <<<"$verdicts" | paste -sd' ')
if [ -z "$again" ] || [ -n "$others" ]; then
  [ -n "$again" ] && echo "Nothing runs again: $others failed for more than LeakSanitizer's tracer"
  exit 1
fi
names=$(paste -sd' ' <<<"$again")
echo "LeakSanitizer's tracer crashed at the exit of $names after every test of it passed; nothing else failed:" \
  "these entries alone run once more"
pattern=$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$again" | paste -sd'|')
"${run[@]}" -R "^($pattern)\$" || exit 1
