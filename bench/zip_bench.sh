#!/usr/bin/env bash
# Backup speed: TZipWriter (bench_zip) against `zip -6` on the same database
# file of 200+ MB, in the same run. The database is a real SQLite file built
# with the sqlite3 shell: 1.5 million catalogue rows of text and numbers with
# an index, and a table of random picture blobs. It is built once and kept in
# the work folder for later runs.
#
# Usage: bench/zip_bench.sh [build folder (default build)] [work folder (default <build>/zip-bench)]
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-$BUILD/zip-bench}
BENCH=$BUILD/bench_zip
[ -x "$BENCH" ] || { echo "zip_bench: $BENCH is missing; build the bench_zip target first" >&2; exit 1; }
for tool in sqlite3 zip unzip; do
  command -v "$tool" >/dev/null || { echo "zip_bench: $tool is needed" >&2; exit 1; }
done
mkdir -p "$WORK"
DB=$WORK/collection.mdb

if [ ! -s "$DB" ]; then
  echo "Building $DB (takes a minute)..."
  rm -f "$DB"
  sqlite3 "$DB" >/dev/null <<'SQL'
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -262144;
CREATE TABLE words (id INTEGER PRIMARY KEY, word TEXT);
INSERT INTO words (word) VALUES
  ('Silent'),('River'),('Empire'),('Night'),('Shadow'),('Blue'),('Return'),('Last'),('Storm'),('Garden'),
  ('Winter'),('Golden'),('Broken'),('Island'),('Secret'),('Mountain'),('Paper'),('Glass'),('Hidden'),('Ocean'),
  ('Crimson'),('Falcon'),('Journey'),('Lantern'),('Harbour'),('Thunder'),('Velvet'),('Echo'),('Forest'),('Mirror'),
  ('Iron'),('Silver'),('Desert'),('Crown'),('Wild'),('Midnight'),('Stone'),('Fire'),('Dream'),('City'),
  ('Smith'),('Garcia'),('Kowalski'),('Tanaka'),('Novak'),('Dubois'),('Rossi'),('Jensen'),('Okafor'),('Larsen');
CREATE TABLE personal_movie (
  rec_id INTEGER PRIMARY KEY, rec_dirty INTEGER, rec_private INTEGER, rec_master INTEGER, rec_asin TEXT,
  title TEXT, director TEXT, genre TEXT, year INTEGER, rating REAL, price REAL, purchased TEXT, notes TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)
INSERT INTO personal_movie
SELECT (i * 48271) % 2147483647, i % 2, i % 17 = 0, 0, upper(hex(randomblob(5))),
       (SELECT word FROM words WHERE id = 1 + abs(random()) % 40) || ' ' ||
       (SELECT word FROM words WHERE id = 1 + abs(random()) % 40) || ' ' || (i % 997),
       (SELECT word FROM words WHERE id = 41 + abs(random()) % 10) || ', ' ||
       char(65 + abs(random()) % 26) || '.',
       CASE i % 6 WHEN 0 THEN 'Drama' WHEN 1 THEN 'Comedy' WHEN 2 THEN 'Thriller'
                  WHEN 3 THEN 'Documentary' WHEN 4 THEN 'Animation' ELSE 'Western' END,
       1930 + abs(random()) % 95, round((abs(random()) % 100) / 10.0, 1), round((abs(random()) % 5000) / 100.0, 2),
       date('2000-01-01', '+' || (abs(random()) % 9000) || ' days'),
       CASE WHEN i % 3 = 0 THEN NULL ELSE
         'Seen ' || (abs(random()) % 9) || ' times; ' ||
         (SELECT word FROM words WHERE id = 1 + abs(random()) % 40) || ' edition, ' ||
         (SELECT word FROM words WHERE id = 1 + abs(random()) % 40) || ' case. Lent to ' ||
         (SELECT word FROM words WHERE id = 41 + abs(random()) % 10) || ' on ' ||
         date('2010-01-01', '+' || (abs(random()) % 5000) || ' days') || '.' END
FROM n;
CREATE INDEX personal_movie_title ON personal_movie (title);
CREATE TABLE pictures (rec_id INTEGER PRIMARY KEY, image BLOB);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
INSERT INTO pictures SELECT (i * 48271) % 2147483647, randomblob(8000 + abs(random()) % 22000) FROM n;
SQL
fi

input_bytes=$(stat -c %s "$DB")
rm -f "$WORK/ours.zip" "$WORK/infozip.zip" "$WORK/extracted.mdb" "$WORK/backup.zip"

ours=$("$BENCH" "$DB" "$WORK/ours.zip" "$WORK/extracted.mdb")
ours_s=$(sed -n 's/^write_seconds=//p' <<<"$ours")
ours_bytes=$(sed -n 's/^archive_bytes=//p' <<<"$ours")
extract_s=$(sed -n 's/^extract_seconds=//p' <<<"$ours")
identical=$(sed -n 's/^identical=//p' <<<"$ours")
unzip -tq "$WORK/ours.zip" >/dev/null || { echo "zip_bench: unzip -t refuses our archive" >&2; exit 1; }

backup=$("$BUILD/bench_backup" "$DB" "$WORK/backup.zip")
backup_s=$(sed -n 's/^backup_seconds=//p' <<<"$backup")
backup_bytes=$(sed -n 's/^archive_bytes=//p' <<<"$backup")
unzip -tq "$WORK/backup.zip" >/dev/null || { echo "zip_bench: unzip -t refuses the backup archive" >&2; exit 1; }

start=$(date +%s.%N)
zip -6 -q -j "$WORK/infozip.zip" "$DB"
end=$(date +%s.%N)
zip_s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
zip_bytes=$(stat -c %s "$WORK/infozip.zip")

awk -v db="$DB" -v in_b="$input_bytes" -v os="$ours_s" -v ob="$ours_bytes" -v zs="$zip_s" -v zb="$zip_bytes" \
    -v xs="$extract_s" -v same="$identical" -v bs="$backup_s" -v bb="$backup_bytes" 'BEGIN {
  printf "input: %s (%d bytes, %.1f MiB)\n", db, in_b, in_b / 1048576
  printf "%-12s %8s %14s %8s\n", "writer", "seconds", "archive bytes", "% input"
  printf "%-12s %8.2f %14d %8.1f\n", "TZipWriter", os, ob, 100 * ob / in_b
  printf "%-12s %8.2f %14d %8.1f   (compaction + archive, as the program backs up)\n", "backup", bs, bb, 100 * bb / in_b
  printf "%-12s %8.2f %14d %8.1f\n", "zip -6", zs, zb, 100 * zb / in_b
  printf "time ratio TZipWriter / zip -6: %.2f; size ratio: %.4f\n", os / zs, ob / zb
  printf "time ratio backup / zip -6: %.2f\n", bs / zs
  printf "TZipReader extract: %.2f s, identical: %s\n", xs, same
}'
rm -f "$WORK/extracted.mdb" "$WORK/backup.zip"
