#!/usr/bin/env bash
# Sets up, builds and runs every test: an optimised build (-O2 -g1, the code
# users run, with assertions kept) under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests again under
# ThreadSanitizer, optimised the same way. The ThreadSanitizer build uses
# clang with every warning an error, so that the code stays free of clang's
# warnings as of gcc's; it builds the threaded test programs and what they
# link, with the desktop core, and compiles the desktop windows (which no
# threaded test links) only for clang's warnings: unoptimised, without a
# sanitizer (Q5_WARNINGS_ONLY). The test programs' own sources are compiled
# at -O0 in every build (Q5_TEST_SOURCE_OPTIONS, see CONTRIBUTING.md). Each
# target's sources are compiled in unity batches of up to eight (Q5_UNITY_BATCH,
# cmake/Q5.cmake), so that the headers they share are read once per batch.
# ctest runs each test program in a few shards rather than one process per
# test (Q5_CTEST_GROUPS, see cmake/Q5.cmake); a failing test is named in the
# shard's output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The builds, ctest and the journeys run in a session of their own, and the
# test programs ignore again the end signals the caller ignored
# (scripts/own-session.sh, checked by scripts/own-session-test.sh).
source scripts/own-session.sh

# CMAKE_BUILD_PARALLEL_LEVEL keeps the builds and the test runs to that many jobs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build() {  # build DIR SANITIZERS OPTIMISATION [TARGETS [CMAKE ARGUMENTS...]]
  local dir=$1 sanitizers=$2 opt=$3 targets=${4:-}
  shift $(( $# < 4 ? $# : 4 ))
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$opt" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$opt" \
    -DQ5_SANITIZE="$sanitizers" "$@" >/dev/null
  # shellcheck disable=SC2086 # TARGETS is a list
  in_own_session cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}
# Line tables (-g1) are enough for the sanitizers' stack traces and keep
# the optimised compile affordable on a small machine.
optimised="-O2 -g1"

export Q5_CTEST_GROUPS=1
# The end signals the caller ignored, for the test programs (see above).
Q5_TEST_INHERITED_IGNORES=$(ignored_end_signals)
export Q5_TEST_INHERITED_IGNORES
# The set-up installed what the desktop tests start (Xvfb, a window manager,
# the user's X tools): one that cannot start it fails, named with its reason,
# instead of passing as skipped (Q5_SKIP_WITHOUT_SETUP, <platform/testing.h>).
export Q5_TEST_SKIPS_FAIL=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build build/test address,undefined "$optimised"
# Each test program pins what a test could take from the machine (fonts,
# locale, time zone, home, display, the end signals it inherits;
# platform/testing/test_main.cpp), and the tests that show windows start X
# servers of their own (Xvfb). Now and then LeakSanitizer's own tracer
# crashes at a program's exit after every test of it passed: an entry whose
# only fault that is runs once more, named; any other failure fails the run
# (scripts/run-ctest.sh, checked by scripts/run-ctest-test.sh).
in_own_session bash scripts/run-ctest.sh build/test -j "$jobs" --timeout 600

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The threaded test programs are built with clang here (warnings as errors),
# with the desktop core, which the link's threaded tests link, and the desktop
# windows for clang's warnings alone (clang warns the same at -O0).
CC=clang CXX=clang++ build build/tsan-clang thread "$optimised" "q5_threads_tests Mervalo_desktop Qentis_desktop" \
  -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror -DQ5_WARNINGS_ONLY=Qentis_desktop
in_own_session ctest --test-dir build/tsan-clang --output-on-failure -j "$jobs" --timeout 600 -L threads --no-tests=error

# Last, the user's journeys end to end with the programs just built (README).
in_own_session bash scripts/journeys.sh build/test
