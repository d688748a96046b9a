#!/bin/sh
# Installs what the build needs, then builds and runs every test:
#   1. the whole project with GCC (all tests, benchmarks built);
#   2. the library tests and short fuzz runs with clang, AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   3. the thread stress tests with clang and ThreadSanitizer.
# Exits non-zero when any step fails.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh

jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# run_ctest DIR ARGS...: runs CTest and keeps its summary line for the total.
run_ctest() {
  dir=$1; shift
  status=0
  ctest --test-dir "$dir" -j "$jobs" --timeout 600 "$@" 2>&1 | tee -a "$log" || status=1
  # tee hides ctest's exit status; the summary line tells it.
  if grep -q "tests failed out of" "$log" && grep "tests failed out of" "$log" | tail -1 | grep -qv " 0 tests failed"; then
    status=1
  fi
  return $status
}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pellanor-ccache}"
export CCACHE_MAXSIZE=5G
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

echo "== GCC build, every test"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
run_ctest build/release

echo "== clang, AddressSanitizer and UndefinedBehaviorSanitizer: library tests and fuzzers"
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPELLANOR_SANITIZE=address,undefined -DPELLANOR_FUZZ=ON \
  -DPELLANOR_BUILD_APP=OFF -DPELLANOR_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs" --target tests_lib tests_fuzz
LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan-suppressions.txt \
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build/asan -L 'lib|fuzz'

echo "== clang, ThreadSanitizer: thread stress tests"
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLANOR_SANITIZE=thread -DPELLANOR_BUILD_APP=OFF -DPELLANOR_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target tests_tsan
if ctest --test-dir build/tsan -N -L tsan | grep -q "Total Tests: 0"; then
  echo "(no thread stress tests yet)"
else
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build/tsan -L tsan
fi

# One closing line over all three runs.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | awk '{s+=$1} END {print s+0}')
failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | awk '{s+=$1} END {print s+0}')
echo "total: $((total - failed)) passed, $failed failed"
