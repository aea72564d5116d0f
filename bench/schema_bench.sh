#!/usr/bin/env bash
# Field-editor save of a Movie type of 100,000 records (Title renamed, and in
# a second variant also Year retyped to ShortText) against the sqlite3 shell
# rebuilding the same table with the plain INSERT ... SELECT on a copy of the
# same file, in the same run. Each run starts from a fresh copy (the copy is
# not timed); times are from process start to end, min/median/max of RUNS.
#   bash bench/schema_bench.sh [BUILD=build] [COUNT=100000] [RUNS=5]
set -euo pipefail
BUILD=${1:-build}
COUNT=${2:-100000}
RUNS=${3:-5}
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} # the data module needs a GUI application, no display
command -v sqlite3 >/dev/null || { echo "schema_bench: sqlite3 is needed" >&2; exit 1; }
DATA="$BUILD/bench-data/movies-$COUNT"
if [ ! -f "$DATA/collection.mdb" ]; then
  "$BUILD/gen_movies" "$DATA" "$COUNT" 10
fi
WORK="$BUILD/bench-data/schema-work"
mkdir -p "$WORK"

fresh() { rm -f "$WORK"/collection.mdb*; cp "$DATA/collection.mdb" "$WORK/collection.mdb"; }
now() { date +%s%N; }

# The shell's rebuild: the table renamed, made again with the same columns
# and index, filled by INSERT ... SELECT, the old one dropped, in one transaction.
shell_sql() {
  local db=$1 cols create
  cols=$(sqlite3 "$db" "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('personal_movie')")
  create=$(sqlite3 "$db" "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'personal_movie'")
  cat <<SQL
BEGIN;
ALTER TABLE personal_movie RENAME TO temp;
DROP INDEX "personal_movie.PrimaryKey";
$create;
CREATE UNIQUE INDEX "personal_movie.PrimaryKey" ON personal_movie (rec_id);
INSERT INTO personal_movie ($cols) SELECT $cols FROM temp;
DROP TABLE temp;
COMMIT;
SQL
}

stats() { sort -n | awk '{a[NR]=$1} END {printf "min %.3f s  median %.3f s  max %.3f s\n", a[1]/1e9, a[int((NR+1)/2)]/1e9, a[NR]/1e9}'; }

fresh
SQL=$(shell_sql "$WORK/collection.mdb")
declare -A times
for run in $(seq "$RUNS"); do
  for variant in shell rename retype; do
    fresh
    start=$(now)
    if [ "$variant" = shell ]; then
      sqlite3 "$WORK/collection.mdb" <<<"$SQL"
    else
      "$BUILD/bench_schema" "$WORK" "$variant" 2> >(grep -v XDG_RUNTIME_DIR >&2)
    fi
    times[$variant]+="$(( $(now) - start ))"$'\n'
  done
  # The save must have carried every record across.
  n=$(sqlite3 "$WORK/collection.mdb" "SELECT count(*) FROM personal_movie WHERE Name IS NOT NULL")
  [ "$n" = "$COUNT" ] || { echo "schema_bench: $n of $COUNT names carried" >&2; exit 1; }
done
echo "Field editor save of $COUNT movies ($RUNS runs each, from process start):"
for variant in shell rename retype; do
  printf '  %-28s ' "$( [ "$variant" = shell ] && echo 'sqlite3 shell INSERT..SELECT' || echo "program, $variant")"
  printf '%s' "${times[$variant]}" | stats
done
