#!/bin/sh
# Checks the stage logic of scripts/test.sh on made-up CTest folders: a
# stage passes only when CTest ran tests and all passed; one that finds no
# test (a build without tests, labels that select nothing) fails.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/ctest-stage.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage_dir="$work/stages"
mkdir -p "$stage_dir" "$work/none" "$work/passing" "$work/failing"
jobs=1
: > "$work/none/CTestTestfile.cmake"
cat > "$work/passing/CTestTestfile.cmake" <<'CTEST'
add_test(ok "true")
set_tests_properties(ok PROPERTIES LABELS "lib")
add_test(also_ok "true")
CTEST
cat > "$work/failing/CTestTestfile.cmake" <<'CTEST'
add_test(ok "true")
add_test(bad "false")
CTEST

problems=0
# expect NAME DIR VERDICT [CTEST ARGS...]: VERDICT is pass or fail.
expect() {
  name=$1; dir=$2; verdict=$3; shift 3
  failed_stages=""
  run_ctest_stage "$name" "$work/$dir" "$@" > /dev/null
  got=pass
  [ -z "$failed_stages" ] || got=fail
  if [ "$got" != "$verdict" ]; then
    echo "FAIL: stage $name on $dir $*: $got, expected $verdict"
    problems=$((problems + 1))
  fi
}

expect no_tests none fail
expect labels_select_nothing passing fail -L tsan
expect passing passing pass
expect one_label passing pass -L lib
expect failing failing fail

# The closing line counts the stages' tests: 2 + 1 + 2 run, 1 failed.
line=$(print_total)
if [ "$line" != "total: 4 passed, 1 failed" ]; then
  echo "FAIL: closing line '$line'"
  problems=$((problems + 1))
fi
[ "$problems" -eq 0 ] && echo "every stage verdict as expected"
