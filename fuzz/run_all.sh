#!/usr/bin/env bash
# Runs every fuzz target for a while over its seed corpus and reports its speed.
#   fuzz/run_all.sh [seconds per target] [build directory]
# New inputs go to a scratch corpus beside the build, never into the repository's seeds;
# a crash leaves its input as crash-* in the scratch directory and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
# The targets work inside a box directory of their own, so every path they get is absolute.
root=$(pwd)
seconds=${1:-20}
build=$(realpath "${2:-build/fuzz}")
scratch="$build/fuzz-work"
status=0
for target in outfile_run_fuzzer config_fuzzer datafile_fuzzer; do
  binary="$build/fuzz/$target"
  work="$scratch/$target"
  mkdir -p "$work/corpus"
  args=(-max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -timeout=10
        -rss_limit_mb=2048 -artifact_prefix="$work/")
  [ -f "fuzz/$target.dict" ] && args+=(-dict="$root/fuzz/$target.dict")
  if "$binary" "${args[@]}" "$work/corpus" "$root/fuzz/corpus/$target" >"$work/log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  printf '%-20s %-6s %10s runs %8s exec/s\n' "$target" "$result" "${runs:-?}" "${speed:-?}"
  [ "$result" = ok ] || tail -40 "$work/log"
done
exit "$status"
