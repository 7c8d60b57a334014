#!/usr/bin/env bash
# The layer check on a small tree of its own: it passes on includes that run
# down or sideways and fails on one that runs up (the DSP library including a
# header of the data core, and a window of the framework's level reaching the
# stand-in).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/platform" "$tree/instrument/dsp" "$tree/instrument/spectrum" "$tree/instrument/core/data" \
  "$tree/instrument/windows/framework" "$tree/instrument/host" "$tree/instrument/core/data/tests"
echo '#pragma once' >"$tree/instrument/core/data/DataD.h"
echo '#pragma once' >"$tree/instrument/dsp/Kernels.h"
echo '#pragma once' >"$tree/instrument/spectrum/Spectr.h"
echo '#pragma once' >"$tree/instrument/host/HostProgram.h"
printf '#include "Kernels.h"\n#include "Spectr.h"\n' >"$tree/instrument/dsp/kernels.cpp"
printf '#include "../../dsp/Kernels.h"\n#include "DataD.h"\n' >"$tree/instrument/core/data/DataD.cpp"
printf '#include "HostProgram.h"\n' >"$tree/instrument/core/data/tests/data_test.cpp" # tests are not rooms

fail=0
if ! bash "$here/check-layers.sh" "$tree" >/dev/null; then
  echo "the check failed on a tree whose includes all run down"
  fail=1
fi
printf '#include "DataD.h"\n' >>"$tree/instrument/dsp/kernels.cpp"
out=$(bash "$here/check-layers.sh" "$tree") && { echo "the check passed the DSP library including the data core"; fail=1; }
case $out in *'instrument/dsp/kernels.cpp includes "DataD.h" of instrument/core/data'*) ;; *) echo "unexpected: $out"; fail=1 ;; esac
sed -i '$d' "$tree/instrument/dsp/kernels.cpp"
printf '#include "../../host/HostProgram.h"\n' >"$tree/instrument/windows/framework/BDialog.cpp"
bash "$here/check-layers.sh" "$tree" >/dev/null && { echo "the check passed the framework including the stand-in"; fail=1; }
[ $fail -eq 0 ] && echo "the layer check catches includes that run up"
exit $fail
