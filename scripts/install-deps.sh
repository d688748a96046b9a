#!/bin/sh
# Installs the Debian 12 packages Pellanor needs to build, run and test.
# Only what is missing is installed; run as root (or with sudo available).
set -eu

PACKAGES="
cmake ninja-build g++ pkg-config ccache
qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-odbc
libzint-dev liblzma-dev libpugixml-dev libusb-1.0-0-dev libxcb1-dev
unixodbc-dev odbcinst libsqliteodbc odbc-postgresql mdbtools-dev
libzip-dev fonts-dejavu-core fonts-wqy-microhei adwaita-icon-theme
libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev
postgresql python3 python3-openpyxl python3-xlwt openssl clang clang-format libclang-rt-14-dev lld xvfb desktop-file-utils shared-mime-info
"

missing=""
for package in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: every package is installed"
  exit 0
fi

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing$missing"
run_as_root apt-get update -qq
run_as_root apt-get install -y -qq --no-install-recommends $missing
