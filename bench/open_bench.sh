#!/usr/bin/env bash
# Opening a Movie collection of 100,000 records (a tenth with a ~20 KB cover)
# in the program against the sqlite3 shell reading the same table, moving
# through records, typing into the editor, and the peak memory.
#   bash bench/open_bench.sh [BUILD=build] [COUNT=100000]
# The collection is made once in BUILD/bench-data/movies-COUNT and kept.
set -euo pipefail
BUILD=${1:-build}
COUNT=${2:-100000}
cd "$(dirname "$0")/.."
DATA="$BUILD/bench-data/movies-$COUNT"
if [ ! -f "$DATA/collection.mdb" ]; then
  "$BUILD/gen_movies" "$DATA" "$COUNT" 10
fi
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bench_open" "$DATA" 3
else
  QT_QPA_PLATFORM=offscreen "$BUILD/bench_open" "$DATA" 3
fi
