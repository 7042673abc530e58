#!/usr/bin/env bash
# Runs every libFuzzer target for a few seconds, starting from its corpus (a copy, so the tree
# is not changed). A crash, a hang or a read out of bounds fails the run.
set -eu
bin="$1"; seconds="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for target in "$bin"/fuzz_*; do
  [ -x "$target" ] || continue
  name="${target##*/fuzz_}"
  work="$(mktemp -d)"
  [ -d "$root/tests/fuzz/$name/corpus" ] && cp -r "$root/tests/fuzz/$name/corpus/." "$work/"
  if ! "$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=0 \
       "$work" >"$work.log" 2>&1; then
    echo "fuzz $name: FAILED"; tail -n 40 "$work.log"; status=1
  else
    echo "fuzz $name: ok ($(grep -o 'DONE.*' "$work.log" | head -1))"
  fi
  rm -rf "$work" "$work.log"
done
exit $status
