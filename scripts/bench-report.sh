#!/usr/bin/env bash
# The benchmark report: every Google Benchmark program, then the whole-door measures.
set -u
cd "$(dirname "$0")/.."
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== ${b##*/}"
  "$b" --benchmark_min_time=0.2 2>/dev/null || echo "(failed)"
done
echo "== the door as the sysop sees it"
python3 scripts/door_report.py
