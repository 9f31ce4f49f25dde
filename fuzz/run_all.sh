#!/usr/bin/env bash
# Runs fuzz targets for a while over their seed corpora and reports their speed.
#   fuzz/run_all.sh [seconds per target] [build directory] [target ...]
# Without targets, every *_fuzzer.cc of this directory. RUNS=n stops a target after n
# executions, if that comes before its time is up; TIMEOUT=s is the time one input may take
# (10 s; more for a run that is paused now and then). FUZZ_ARGS: further libFuzzer options,
# such as -entropic=0, which makes a long run of a slow target about a quarter faster.
# JOBS=n runs n fuzzers of a target at once on one corpus (libFuzzer's -jobs), RUNS
# executions among them; the figures are their sums.
# New inputs go to a scratch corpus beside the build, never into the repository's seeds;
# a crash leaves its input as crash-* in the scratch directory and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
# The targets work inside a box directory of their own, so every path they get is absolute.
root=$(pwd)
seconds=${1:-20}
build=$(realpath "${2:-build/fuzz}")
shift $(($# < 2 ? $# : 2))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cc; do targets+=("$(basename "$source" .cc)"); done
fi
# The box of a run is best kept in memory: every run replaces state files, and each
# replacement syncs the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
scratch="$build/fuzz-work"
status=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  work="$scratch/$target"
  mkdir -p "$work/corpus"
  args=(-max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=1 -timeout="${TIMEOUT:-10}"
        -rss_limit_mb=2048 -artifact_prefix="$work/")
  jobs=${JOBS:-1}
  [ -n "${RUNS:-}" ] && args+=(-runs="$((RUNS / jobs))")
  [ "$jobs" -gt 1 ] && args+=(-jobs="$jobs" -workers="$jobs")
  # shellcheck disable=SC2206 # the options are words of their own
  [ -n "${FUZZ_ARGS:-}" ] && args+=(${FUZZ_ARGS})
  [ -f "fuzz/$target.dict" ] && args+=(-dict="$root/fuzz/$target.dict")
  # With JOBS, every fuzzer writes its own fuzz-<n>.log into the directory it starts in.
  rm -f "$work"/fuzz-*.log
  if (cd "$work" && "$binary" "${args[@]}" "$work/corpus" "$root/fuzz/corpus/$target") \
      >"$work/log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  logs=("$work/log")
  [ "$jobs" -gt 1 ] && logs=("$work"/fuzz-*.log)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{n += $1} END {print n}')
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "${logs[@]}" | awk '{n += $1} END {print n}')
  printf '%-20s %-6s %10s runs %8s exec/s\n' "$target" "$result" "${runs:-?}" "${speed:-?}"
  [ "$result" = ok ] || tail -40 "${logs[@]}"
done
exit "$status"
