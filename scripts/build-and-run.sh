#!/bin/sh
# Installs what the build needs, builds Pellanor (program, Portlinq, Typeshelf)
# into build/app and starts the program. Arguments go to the program.
# build/app is this command's own folder, configured with every option given
# here, so what another build configured elsewhere does not change it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pellanor-ccache}"
export CCACHE_BASEDIR="$(pwd)" # build folders share the cache
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLANOR_BUILD_APP=ON -DPELLANOR_BUILD_TESTS=OFF -DPELLANOR_BUILD_BENCH=OFF \
  -DPELLANOR_FUZZ=OFF -DPELLANOR_SANITIZE=
cmake --build build/app
exec build/app/bin/pellanor "$@"
