#!/bin/sh
# run-fuzzer.sh FUZZER SECONDS WORKDIR [SEED_DIR...]: a short libFuzzer run that
# keeps what it finds in WORKDIR and also reads the committed seeds. The seed
# is fixed so that a run in CI walks the same inputs as the run that was
# checked before landing; long searches use the fuzzer by hand with its own
# options (see README).
set -e
fuzzer=$1; seconds=$2; work=$3; shift 3
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -seed=${PELLANOR_FUZZ_SEED:-1} -print_final_stats=1 "$work" "$@"
