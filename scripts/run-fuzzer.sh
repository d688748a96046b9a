#!/bin/sh
# run-fuzzer.sh FUZZER SECONDS WORKDIR [SEED_DIR...]: a short libFuzzer run that
# keeps what it finds in WORKDIR and also reads the committed seeds. The seed
# is fixed so that a run in CI walks the same inputs as the run that was
# checked before landing; long searches use the fuzzer by hand with its own
# options (see README). PELLANOR_FUZZ_MEMORY_MB (default 2048) is the most
# the process may grow to, and half of it the most one allocation may take:
# an input that makes the code under test allocate far more than its size
# fails the run. AddressSanitizer's quarantine of freed memory is kept small
# so that it does not count against that.
set -e
fuzzer=$1; seconds=$2; work=$3; shift 3
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
memory=${PELLANOR_FUZZ_MEMORY_MB:-2048}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb="$memory" -malloc_limit_mb=$((memory / 2)) -timeout=10 -seed=${PELLANOR_FUZZ_SEED:-1} -print_final_stats=1 "$work" "$@"
