#!/bin/bash
# Runs every fuzz target of a fuzz build for a while: run.sh BUILD SECONDS [NAME]
# Each target starts from its seeds (tests/fuzz/corpus/<name>/, left as they
# are) and grows a working corpus in BUILD/fuzz-corpus/<name>/. A crash stops
# the run and leaves its input as BUILD/fuzz-crashes/<name>/crash-*.
set -u
build=${1:?build folder}
seconds=${2:-180}
only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  work="$build/fuzz-corpus/$name"; crashes="$build/fuzz-crashes/$name"
  mkdir -p "$work" "$crashes"
  echo "== fuzz_$name for $seconds s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
       -artifact_prefix="$crashes/" "$work" "$here/corpus/$name" 2>"$build/fuzz-$name.log"; then
    echo "fuzz_$name found a problem: see $build/fuzz-$name.log and $crashes/" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/fuzz-$name.log" | sed 's/^/   /'
done
exit $status
