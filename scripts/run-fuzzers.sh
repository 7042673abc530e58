#!/usr/bin/env bash
# Runs every libFuzzer target for a few seconds, starting from its corpus (a copy, so the tree
# is not changed), up to JOBS targets at a time (each is one process). A crash, a hang or a read
# out of bounds fails the run.
set -eu
bin="$1"; seconds="$2"; jobs="${3:-1}"
root="$(cd "$(dirname "$0")/.." && pwd)"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# fuzz_one TARGET: runs it, leaving "ok" or the failure's report in $results/<name>.
fuzz_one() {
  local target=$1 name work
  name="${target##*/fuzz_}"
  work="$(mktemp -d)"
  [ -d "$root/tests/fuzz/$name/corpus" ] && cp -r "$root/tests/fuzz/$name/corpus/." "$work/"
  if "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=0 \
       "$work" >"$work.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -o 'DONE.*' "$work.log" | head -1))" >"$results/$name.ok"
  else
    { echo "fuzz $name: FAILED"; tail -n 40 "$work.log"; } >"$results/$name.failed"
  fi
  rm -rf "$work" "$work.log"
}

running=0
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

status=0
shopt -s nullglob
for f in "$results"/*; do
  cat "$f"
  case "$f" in *.failed) status=1 ;; esac
done
exit $status
