#!/usr/bin/env bash
# Grid speed: a sort, a grouping and a filter-row keystroke on 100,000 (and
# 1,000,000) movies, each until the rows are painted again (first uses
# included in the percentiles), against the
# sqlite3 shell running the same ORDER BY / GROUP BY / LIKE on the same table;
# and the card view scrolling over 10,000 records with pictures.
#
# The card view's database is the program's own (the template with
# personal_movie made by the data module), filled with the sqlite3 shell and
# kept in the work folder for later runs. (The word lookups name i so that
# the shell draws a new word for every row instead of once.)
#
# Runs: 40 of each at 100,000 movies (p95 is then the second slowest), 10 at 1,000,000.
#
# Usage: [DATA=folder of movies-N] bench/grid_bench.sh [build folder (default build)] [work folder (default <build>/grid-bench)] [sizes (default "100000 1000000")]
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-$BUILD/grid-bench}
SIZES=${3:-"100000 1000000"}
BENCH=$BUILD/bench_grid
[ -x "$BENCH" ] || { echo "grid_bench: $BENCH is missing; build the bench_grid target first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "grid_bench: sqlite3 is needed" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

fill() { # database rows
  sqlite3 "$1" >/dev/null <<SQL
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
CREATE TEMP TABLE words (id INTEGER PRIMARY KEY, word TEXT);
INSERT INTO words (word) VALUES
  ('Silent'),('River'),('Empire'),('Night'),('Shadow'),('Blue'),('Return'),('Last'),('Storm'),('Garden'),
  ('Winter'),('Golden'),('Broken'),('Island'),('Secret'),('Mountain'),('Paper'),('Glass'),('Hidden'),('Ocean'),
  ('Crimson'),('Falcon'),('Journey'),('Lantern'),('Harbour'),('Thunder'),('Velvet'),('Echo'),('Forest'),('Mirror'),
  ('Iron'),('Silver'),('Desert'),('Crown'),('Wild'),('Moon'),('Stone'),('Fire'),('Dream'),('Émigré'),
  ('Smith'),('Garcia'),('Kowalski'),('Tanaka'),('Novak'),('Dubois'),('Rossi'),('Jensen'),('Okafor'),('Larsen');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO personal_movie (rec_id, rec_dirty, Title, Year, Format, Genre, MPAARating, Director, Studio, Runtime,
                            Owned, Watched, MyRating, PurchaseDate, PurchasePrice, Value)
SELECT (i * 48271) % 2147483647, i % 2,
       (SELECT word FROM words WHERE id = 1 + (i * 0 + abs(random())) % 40) || ' ' ||
       lower((SELECT word FROM words WHERE id = 1 + (i * 0 + abs(random())) % 40)) || ' ' || (i % 997),
       1930 + abs(random()) % 95,
       CASE abs(random()) % 5 WHEN 0 THEN 'DVD' WHEN 1 THEN 'Blu-ray' WHEN 2 THEN 'VHS' WHEN 3 THEN '4K' ELSE 'dvd' END,
       CASE i % 8 WHEN 0 THEN 'Drama' WHEN 1 THEN 'Comedy' WHEN 2 THEN 'Thriller' WHEN 3 THEN 'Documentary'
                  WHEN 4 THEN 'Animation' WHEN 5 THEN 'Western' WHEN 6 THEN 'drama' ELSE NULL END,
       CASE abs(random()) % 5 WHEN 0 THEN 'G' WHEN 1 THEN 'PG' WHEN 2 THEN 'PG-13' WHEN 3 THEN 'R' ELSE 'NR' END,
       (SELECT word FROM words WHERE id = 41 + (i * 0 + abs(random())) % 10) || ', ' || char(65 + abs(random()) % 26) || '.',
       (SELECT word FROM words WHERE id = 1 + (i * 0 + abs(random())) % 40) || ' Pictures',
       80 + abs(random()) % 100, abs(random()) % 2, abs(random()) % 2,
       CASE abs(random()) % 6 WHEN 0 THEN NULL ELSE (abs(random()) % 5 + 1) || ' stars' END,
       date('1995-01-01', '+' || (abs(random()) % 10000) || ' days'),
       round((abs(random()) % 5000) / 100.0, 2), round((abs(random()) % 8000) / 100.0, 2)
FROM n;
SQL
}

# The sorts, groupings and filters run on the full Movie collection of
# gen_movies (every field, every tenth record with a cover), as the program
# opens it; DATA may hold collections made earlier (bench/start_bench.sh).
DATA=${DATA:-$BUILD/bench-data}
for rows in $SIZES; do
  dir=$DATA/movies-$rows
  db=$dir/collection.mdb
  if [ ! -s "$db" ] || [ "$(sqlite3 "$db" 'SELECT count(*) FROM personal_movie' 2>/dev/null)" != "$rows" ]; then
    echo "Making $db ($rows movies)..." >&2
    "$BUILD/gen_movies" "$dir" "$rows" 10 >&2
  fi
  runs=40
  [ "$rows" -ge 1000000 ] && runs=10
  echo "== $rows movies ($runs runs each) =="
  "$BENCH" run "$db" "$runs"
done

# The card view: 10,000 records with JPEG covers.
dir=$WORK/cards-10000
db=$dir/collection.mdb
if [ ! -s "$db" ] || [ "$(sqlite3 "$db" 'SELECT count(*) FROM personal_movie WHERE Cover IS NOT NULL' 2>/dev/null)" != "10000" ]; then
  echo "Building $db (10,000 movies with pictures)..." >&2
  rm -rf "$dir"
  "$BENCH" prepare "$dir" >/dev/null
  fill "$db" 10000
  "$BENCH" pictures "$db" 10000 >/dev/null
fi
echo "== card view, 10000 movies with pictures =="
"$BENCH" cards "$db" 20
