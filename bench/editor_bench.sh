#!/usr/bin/env bash
# Record editor speed on 100,000 movies: building the editor, moving from record
# to record and typing into a field, each with the editor repainted.
#
# Usage: bench/editor_bench.sh [build folder (default build)] [records (default 100000)]
set -euo pipefail

BUILD=${1:-build}
RECORDS=${2:-100000}
BENCH=$BUILD/bench_editor
[ -x "$BENCH" ] || { echo "editor_bench: $BENCH is missing; build the bench_editor target first" >&2; exit 1; }
[ -s "$BUILD/empty.mdb" ] || { echo "editor_bench: $BUILD/empty.mdb is missing; build the template target first" >&2; exit 1; }
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BENCH" "$BUILD/empty.mdb" "$RECORDS"
