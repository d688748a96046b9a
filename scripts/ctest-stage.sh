# Sourced by scripts/test.sh (and its check): one CTest run as one stage.
#
# run_ctest_stage NAME DIR [CTEST ARGS...] runs CTest in DIR with its output
# shown and kept as $stage_dir/NAME.log. The stage fails, and NAME is added
# to $failed_stages, when CTest fails or runs no test at all (a build without
# tests, or labels that select nothing). Needs $stage_dir and $jobs.
run_ctest_stage() {
  name=$1; dir=$2; shift 2
  out="$stage_dir/$name.log"
  {
    status=0
    ctest --test-dir "$dir" -j "$jobs" --timeout 600 "$@" 2>&1 || status=$?
    echo "$status" > "$out.status"
  } | tee "$out"
  ran=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$out" | tail -1)
  if [ -z "$ran" ] || [ "$ran" -eq 0 ]; then
    echo "== $name: no test ran"
    failed_stages="$failed_stages $name"
  elif [ "$(cat "$out.status")" -ne 0 ]; then
    failed_stages="$failed_stages $name"
  fi
}

# The closing line over every stage's summary: total: N passed, N failed.
print_total() {
  total=$(cat "$stage_dir"/*.log 2>/dev/null | sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' |
    awk '{s+=$1} END {print s+0}')
  failed=$(cat "$stage_dir"/*.log 2>/dev/null | sed -n 's/.* \([0-9][0-9]*\) tests failed out of.*/\1/p' |
    awk '{s+=$1} END {print s+0}')
  echo "total: $((total - failed)) passed, $failed failed"
}
