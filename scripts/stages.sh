#!/usr/bin/env bash
# Runs the stages of the test command one after another, each given as a name and a command,
# and prints how long each took and its share of the whole, so a slow stage shows in the log.
# Stops at the first stage that fails (the table then shows how far it got).
set -u
names=() seconds=()
status=0
total_start=$(date +%s.%N)
while [ $# -ge 2 ]; do
  name=$1 cmd=$2
  shift 2
  echo "== stage: $name"
  start=$(date +%s.%N)
  bash -c "$cmd"
  status=$?
  names+=("$name")
  seconds+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')")
  [ $status -eq 0 ] || { echo "== stage '$name' failed (exit $status)"; break; }
done
total=$(awk -v a="$total_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "== stages ($(nproc) processors)"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v s="${seconds[$i]}" -v t="$total" \
    'BEGIN { printf "  %-16s %7.1f s  %5.1f %%\n", n, s, (t > 0 ? 100 * s / t : 0) }'
done
printf '  %-16s %7.1f s\n' total "$total"
exit $status
