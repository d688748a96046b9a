#!/bin/sh
# Installs what the build needs, then builds and runs every test:
#   1. gcc:  the whole project with GCC (all tests, benchmarks built);
#   2. asan: the library tests and short fuzz runs with clang,
#      AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. tsan: the thread stress tests with clang and ThreadSanitizer.
# Name stages to run only those (sh scripts/test.sh gcc); all by default.
# Every stage configures its folder with every option it needs, so whatever
# was built there before, it builds and runs its tests; a stage that runs no
# test fails. All stages run; exits non-zero when any failed. PELLANOR_JOBS
# limits the parallel jobs of builds and tests (default: every core).
set -eu
cd "$(dirname "$0")/.."
. scripts/ctest-stage.sh

stages=${*:-gcc asan tsan}
for stage in $stages; do
  case $stage in
    gcc|asan|tsan) ;;
    *) echo "test.sh: unknown stage '$stage' (gcc, asan, tsan)" >&2; exit 2 ;;
  esac
done
wants() { case " $stages " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

sh scripts/install-deps.sh

jobs=${PELLANOR_JOBS:-$(nproc)} # fewer on a shared machine
stage_dir=$(mktemp -d)
trap 'rm -rf "$stage_dir"' EXIT
failed_stages=""
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/pellanor-ccache}"
export CCACHE_BASEDIR="$(pwd)" # build folders share the cache
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}" # CI starts empty; a shared machine may keep more
export CTEST_OUTPUT_ON_FAILURE=1
export QT_QPA_PLATFORM=offscreen

if wants gcc; then
  echo "== GCC build, every test"
  # Optimised as the program ships, without debug information: a test build
  # does not need it and it costs about a fifth of the compile and link time.
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DPELLANOR_BUILD_APP=ON -DPELLANOR_BUILD_TESTS=ON -DPELLANOR_BUILD_BENCH=ON \
    -DPELLANOR_FUZZ=OFF -DPELLANOR_SANITIZE=
  cmake --build build/release -j "$jobs"
  run_ctest_stage gcc build/release
fi

if wants asan; then
  echo "== clang, AddressSanitizer and UndefinedBehaviorSanitizer: library tests and fuzzers"
  CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPELLANOR_BUILD_APP=OFF -DPELLANOR_BUILD_TESTS=ON -DPELLANOR_BUILD_BENCH=OFF \
    -DPELLANOR_FUZZ=ON -DPELLANOR_SANITIZE=address,undefined
  cmake --build build/asan -j "$jobs" --target tests_lib tests_fuzz
  LSAN_OPTIONS=suppressions=$(pwd)/scripts/lsan-suppressions.txt \
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest_stage asan build/asan -L 'lib|fuzz'
fi

if wants tsan; then
  echo "== clang, ThreadSanitizer: thread stress tests"
  # Line tables are all a thread report needs to name its places.
  CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DPELLANOR_BUILD_APP=OFF -DPELLANOR_BUILD_TESTS=ON -DPELLANOR_BUILD_BENCH=OFF \
    -DPELLANOR_FUZZ=OFF -DPELLANOR_SANITIZE=thread
  cmake --build build/tsan -j "$jobs" --target tests_tsan
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest_stage tsan build/tsan -L tsan
fi

# One closing line over the stages run.
if [ -n "$failed_stages" ]; then
  echo "failed stages:$failed_stages"
fi
print_total
[ -z "$failed_stages" ]
