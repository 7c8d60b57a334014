#!/usr/bin/env bash
# Sets up, builds and runs every test: a Debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build() {  # build DIR SANITIZERS [TARGET]
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQ5_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$jobs" ${3:+--target "$3"}
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build build/test address,undefined
# The display test needs an X server: a virtual one.
xvfb-run -a ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build build/tsan thread q5_threads_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 600 -L threads --no-tests=error
