#!/bin/sh
# System calls per mail of tallyrix and of its floors, plain and lean, each counted by
# strace on a box that the benchmark prepares afresh for it (its --box option).
#
#   bench/syscalls.sh BENCHMARK [mails]    e.g. bench/syscalls.sh build/bench/bench/vote_run_bench
set -eu
bench=$1
mails=${2:-16000}
box=$(mktemp -d)
trap 'rm -rf "$box"' EXIT
for line in 2 3 4; do
  command=$("$bench" --box "$box" "$mails" | sed -n "${line}p" | sed 's/^ *cd [^&]*&& //')
  (cd "$box" && strace -c -f -o "$box/calls" $command > /dev/null)
  name=$(basename "${command%% *}")
  case $command in *--lean*) name="lean $name" ;; esac
  awk -v mails="$mails" -v name="$name" '$NF == "total" {
    printf "%-16s %8d calls, %6.2f per mail\n", name, $4, $4 / mails }' "$box/calls"
done
