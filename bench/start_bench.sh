#!/usr/bin/env bash
# The program started as a user starts it, on the full Movie collection of
# gen_movies (29 fields, every tenth record with a cover) at several sizes:
# from process start to the main window shown and to the grid painted with
# every record, warm (file in the cache) and cold (the database file dropped
# from the cache first), several runs each, min / median / max; the peak
# memory at the end of a run that also sorts, groups, filters and re-reads;
# and the sqlite3 shell reading the same table in the same run.
#
# First uses (the first sort by a column, the first grouping, each filter
# keystroke) are timed right when the grid is complete, as a user who clicks
# at once meets them, and again after the program idled IDLE_MS (3000) ms, as
# a user who looks at the grid first meets them; for each, the 95th
# percentile over every sample of every run. Two of the sorts are by hidden
# columns: Studio at once (the program reads it then), Edition a second after
# it was shown (read on the side meanwhile); the sqlite3 shell reading one
# such column is printed beside them.
#
#   bash bench/start_bench.sh [BUILD=build] [DATA=BUILD/bench-data] [SIZES="10000 100000 1000000"] [RUNS=5]
#
# The collections are made once in DATA/movies-N and kept (1,000,000 records
# take about 2.5 GB and a minute); one made by an older build, whose record
# table does not end with its long texts and pictures, is made again. The program runs with
# --bench-exit-when-ready (client/gui/uBenchProbe.h) under one virtual display.
#
# Cold runs drop the database file's pages from the page cache (dd
# iflag=nocache, no root needed); with COLD_ALL=1 and root they drop every
# cache (/proc/sys/vm/drop_caches), the program and its libraries included.
# A virtual machine's host may still hold the file: cold here is the guest's.
set -euo pipefail
BUILD=${1:-build}
DATA=${2:-$BUILD/bench-data}
SIZES=${3:-"10000 100000 1000000"}
RUNS=${4:-5}
cd "$(dirname "$0")/.."
PROGRAM=$BUILD/tovra
[ -x "$PROGRAM" ] || { echo "start_bench: $PROGRAM is missing; build the tovra target first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "start_bench: sqlite3 is needed" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${START_BENCH_INNER:-}" ] && command -v xvfb-run >/dev/null; then
  START_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1400x1000x24" bash "$0" "$@"
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

SETTINGS=$(mktemp -d)
trap 'rm -rf "$SETTINGS"' EXIT
export XDG_CONFIG_HOME=$SETTINGS HOME=$SETTINGS

# min / median / max of the numbers on stdin
stats() { sort -n | awk '{v[NR]=$1} END {if (NR==0) {print "-"; exit} printf "%.0f / %.0f / %.0f", v[1], v[int((NR+1)/2)], v[NR]}'; }
# the 95th percentile (nearest rank) of the numbers on stdin, and their count
p95() { sort -n | awk '{v[NR]=$1} END {if (NR==0) {print "-"; exit} r=int(0.95*NR+0.999); printf "%.0f ms (%d samples)", v[r], NR}'; }
# What a user meets first: sorts and grouping by shown columns, a hidden
# column shown and then sorted by, filter keystrokes. Sorting by a hidden
# column that was never shown (sort_studio_ms) no click reaches (headers show
# only shown columns); it is timed as the worst case of reading late.
FIRST_USES="sort_title_ms sort_year_ms group_genre_ms sort_edition_shown_ms filter_key_ms"
IDLE_MS=${IDLE_MS:-3000}
value() { sed -n "s/^$1=//p" "$2"; }

drop_cache() {
  if [ "${COLD_ALL:-0}" = 1 ] && [ -w /proc/sys/vm/drop_caches ]; then
    sync; echo 3 > /proc/sys/vm/drop_caches
  else
    dd if="$1" iflag=nocache count=0 status=none
  fi
}

# One start of the program; its key=value lines go to $2.
start_once() {
  local t0
  # Every start opens the template's layout: nothing sorted or grouped.
  sqlite3 "$1/collection.mdb" "UPDATE schema SET s_grid_sort = NULL, s_grid_group = -1 WHERE s_module = 'Movie'"
  t0=$(date +%s%N)
  TOVRA_BENCH_T0_NS=$t0 "$PROGRAM" --data-dir "$1" --bench-exit-when-ready > "$2" 2>/dev/null
}

shell_ms() { # database sql
  local t0 t1
  t0=$(date +%s%N)
  sqlite3 "$1" "$2" > /dev/null
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

out=$(mktemp -d)
trap 'rm -rf "$SETTINGS" "$out"' EXIT
printf '%-9s | %-22s | %-22s | %-22s | %-22s | %-14s | %-22s | %-22s\n' records "window shown warm" "grid painted warm" "window shown cold" "grid painted cold" "peak MB" "sqlite3 SELECT *" "sqlite3 grid columns"
for n in $SIZES; do
  dir=$DATA/movies-$n
  db=$dir/collection.mdb
  if [ ! -s "$db" ] || [ "$(sqlite3 "$db" 'SELECT count(*) FROM personal_movie' 2>/dev/null)" != "$n" ] \
     || [ "$(sqlite3 "$db" "SELECT name FROM pragma_table_info('personal_movie') ORDER BY cid DESC LIMIT 1" 2>/dev/null)" != Cover ]; then
    echo "Making $db ($n movies)..." >&2
    rm -rf "$dir"
    "$BUILD/gen_movies" "$dir" "$n" 10 >&2
  fi
  rm -f "$out"/*
  start_once "$dir" "$out/first" # fills the cache; not counted
  for i in $(seq "$RUNS"); do
    start_once "$dir" "$out/warm$i"
    drop_cache "$db"
    start_once "$dir" "$out/cold$i"
  done
  for i in $(seq "$RUNS"); do
    TOVRA_BENCH_WORKLOAD=1 start_once "$dir" "$out/work$i"
    TOVRA_BENCH_WORKLOAD=1 TOVRA_BENCH_IDLE_MS=$IDLE_MS start_once "$dir" "$out/idle$i"
  done
  for f in "$out"/warm* "$out"/cold* "$out"/work* "$out"/idle*; do
    got=$(value records "$f")
    [ "$got" = "$n" ] || echo "start_bench: $f shows ${got:-no} records, not $n" >&2
  done
  cols="rec_id, Title, Year, Format, Genre, MPAARating, Director, MyRating"
  for i in $(seq "$RUNS"); do
    shell_ms "$db" "SELECT * FROM personal_movie" >> "$out/shell_all"
    shell_ms "$db" "SELECT $cols FROM personal_movie" >> "$out/shell_cols"
  done
  printf '%-9s | %-22s | %-22s | %-22s | %-22s | %-14s | %-22s | %-22s\n' "$n" \
    "$(cat "$out"/warm* | sed -n 's/^window_shown_ms=//p' | stats)" \
    "$(cat "$out"/warm* | sed -n 's/^grid_painted_ms=//p' | stats)" \
    "$(cat "$out"/cold* | sed -n 's/^window_shown_ms=//p' | stats)" \
    "$(cat "$out"/cold* | sed -n 's/^grid_painted_ms=//p' | stats)" \
    "$(cat "$out"/work* | sed -n 's/^peak_rss_mb=//p' | stats)" \
    "$(stats < "$out/shell_all")" "$(stats < "$out/shell_cols")"
  for i in $(seq "$RUNS"); do
    shell_ms "$db" "SELECT _ROWID_, Studio FROM personal_movie ORDER BY _ROWID_" >> "$out/shell_late"
  done
  printf '    sqlite3 reading one hidden column (Studio), ms min / median / max: %s\n' "$(stats < "$out/shell_late")"
  for key in $FIRST_USES show_edition_ms sort_studio_ms reread_ms; do
    printf '    %-16s first uses in each of %s starts (filter: every keystroke), ms min / median / max: %s; after idling %s ms: %s\n' \
      "$key" "$RUNS" "$(cat "$out"/work* | sed -n "s/^$key=//p" | stats)" "$IDLE_MS" "$(cat "$out"/idle* | sed -n "s/^$key=//p" | stats)"
  done
  pattern=$(echo "$FIRST_USES" | sed 's/ /\\|/g')
  printf '    first uses (sorts, grouping, filter keystrokes), 95th percentile: %s at once; %s after idling %s ms\n' \
    "$(cat "$out"/work* | sed -n "s/^\($pattern\)=//p" | p95)" "$(cat "$out"/idle* | sed -n "s/^\($pattern\)=//p" | p95)" "$IDLE_MS"
  printf '    the same with sort_studio_ms: %s at once; %s after idling\n' \
    "$(cat "$out"/work* | sed -n "s/^\($pattern\|sort_studio_ms\)=//p" | p95)" "$(cat "$out"/idle* | sed -n "s/^\($pattern\|sort_studio_ms\)=//p" | p95)"
done
