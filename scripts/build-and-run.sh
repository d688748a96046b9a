#!/bin/sh
# Installs what the build needs, builds Pellanor (program, Portlinq, Typeshelf)
# into build/release and starts the program. Arguments go to the program.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLANOR_BUILD_TESTS=OFF -DPELLANOR_BUILD_BENCH=OFF
cmake --build build/release
exec build/release/bin/pellanor "$@"
