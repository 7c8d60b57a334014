#!/usr/bin/env bash
# Sets up, builds and runs every test: an optimised build (-O2 -g1, the code
# users run, with assertions kept) under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests again under
# ThreadSanitizer, optimised the same way. The ThreadSanitizer build uses
# clang with every warning an error, so that the code stays free of clang's
# warnings as of gcc's; it builds the threaded test programs and what they
# link, and the desktop objects.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build() {  # build DIR SANITIZERS [TARGETS [CMAKE ARGUMENTS...]]
  local dir=$1 sanitizers=$2 targets=${3:-}
  shift $(( $# < 3 ? $# : 3 ))
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1" \
    -DQ5_SANITIZE="$sanitizers" "$@" >/dev/null
  # Line tables (-g1) are enough for the sanitizers' stack traces and keep
  # the optimised compile affordable on a small machine.
  # shellcheck disable=SC2086 # TARGETS is a list
  cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build build/test address,undefined
# The display test needs an X server: a virtual one.
xvfb-run -a ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The threaded test programs are built with clang here (warnings as errors),
# and the desktop objects with them so that clang sees those too.
CC=clang CXX=clang++ build build/tsan-clang thread "q5_threads_tests Mervalo_desktop Qentis_desktop" \
  -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror
ctest --test-dir build/tsan-clang --output-on-failure -j "$jobs" --timeout 600 -L threads --no-tests=error
