#!/bin/sh
# Runs a test program with PELLANOR_SMALL_DISK naming FOLDER, on which a small
# file system of the program's own is mounted (a 256 KiB tmpfs in a private
# user and mount namespace), so that a test can fill a real disk. Where this
# system lets no such file system be mounted, the program runs without it
# and the test that needs it skips.
# Usage: with_small_disk.sh FOLDER PROGRAM [ARGUMENTS...]
folder=$1
shift
mkdir -p "$folder"
mount_it='mount -t tmpfs -o size=256k pellanor-small-disk "$0"'
if unshare -Urm sh -c "$mount_it" "$folder" 2>/dev/null; then
  exec unshare -Urm sh -c "$mount_it"' && PELLANOR_SMALL_DISK="$0" exec "$@"' "$folder" "$@"
fi
echo "with_small_disk.sh: no file system can be mounted here; running without one" >&2
exec "$@"
