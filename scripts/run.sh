#!/usr/bin/env bash
# Sets up, builds (Release) and runs the instrument stand-in, which records an
# imitation session onto the instrument's storage card (options: --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ5_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target zentor-q5 -j "$(nproc)"
# The program's exit code is the script's (3: the storage card failed while recording).
exec build/release/bin/zentor-q5 "$@"
