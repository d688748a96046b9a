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
# Run as root, it also installs the udev rule that lets users reach USB printers.
if [ "$(id -u)" = 0 ] && [ -d /etc/udev/rules.d ]; then
  install -m 644 resources/udev/60-pellanor-printers.rules /etc/udev/rules.d/
  if command -v udevadm >/dev/null 2>&1; then
    udevadm control --reload 2>/dev/null && udevadm trigger --subsystem-match=usb 2>/dev/null || true
  fi
fi
exec build/app/bin/pellanor "$@"
