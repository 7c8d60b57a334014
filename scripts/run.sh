#!/usr/bin/env bash
# Sets up, builds (Release) and runs the instrument stand-in, which records an
# imitation session onto the instrument's storage card (options: --help). The
# widget demo (build/release/bin/widgets-demo) is built beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 widgets-demo -j "$(nproc)"
exec build/release/bin/zentor-q5 "$@"
