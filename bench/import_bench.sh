#!/usr/bin/env bash
# Importing a CSV file of ROWS rows into 10 mapped fields with the program's
# job (tovra --import, timed from process start to exit) against the sqlite3
# shell's .import of the same file into a table of the same columns, in the
# same run: RUNS runs of each, alternating, each into a fresh copy of the
# collection. Prints min/median/max seconds and peak memory (max RSS) of both.
#   bash bench/import_bench.sh [BUILD=build] [ROWS=100000] [RUNS=5]
# The file and the collection are made once in BUILD/import-bench and kept.
set -euo pipefail
BUILD=${1:-build}
ROWS=${2:-100000}
RUNS=${3:-5}
cd "$(dirname "$0")/.."
TOVRA=$BUILD/tovra
[ -x "$TOVRA" ] || { echo "import_bench: $TOVRA is missing; build the tovra target first" >&2; exit 1; }
for tool in sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "import_bench: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "import_bench: GNU time (/usr/bin/time) is needed" >&2; exit 1; }

WORK=$BUILD/import-bench
CSV=$WORK/things-$ROWS.csv
BASE=$WORK/base
mkdir -p "$WORK"
export XDG_CONFIG_HOME=$WORK/config  # the job's settings stay here

if [ ! -s "$CSV" ]; then
  python3 - "$CSV" "$ROWS" <<'PY'
import random, sys
path, rows = sys.argv[1], int(sys.argv[2])
rnd = random.Random(20261212)
words = ["Silent", "River", "Empire", "Night", "Shadow", "Blue", "Return", "Last", "Storm", "Garden",
         "Winter", "Golden", "Broken", "Island", "Secret", "Paper", "Glass", "Hidden", "Ocean", "Crown"]
names = ["Smith", "Garcia", "Kowalski", "Tanaka", "Novak", "Dubois", "Rossi", "Jensen", "Okafor", "Larsen"]
with open(path, "w", newline="") as f:
    f.write("Title,Director,Studio,Genre,Country,Year,Length,Rating,Price,Seen\r\n")
    for i in range(rows):
        title = f'"{rnd.choice(words)} {rnd.choice(words)}, part {i % 97}"'
        f.write(",".join([title, f"{rnd.choice(names)} {chr(65 + i % 26)}.", rnd.choice(words) + " Pictures",
                          rnd.choice(["Drama", "Comedy", "Thriller", "Western"]), rnd.choice(["US", "FR", "JP", "PL"]),
                          str(1930 + rnd.randrange(95)), str(60 + rnd.randrange(120)), f"{rnd.randrange(100) / 10:.1f}",
                          f"${rnd.randrange(5000) / 100:.2f}", rnd.choice(["t", "f", "True", "False"])]) + "\r\n")
PY
fi

if [ ! -s "$BASE/collection.mdb" ]; then
  mkdir -p "$BASE"
  cp "$BUILD/empty.mdb" "$BASE/collection.mdb"
  chmod u+w "$BASE/collection.mdb"
  sqlite3 "$BASE/collection.mdb" <<'SQL'
INSERT INTO module (m_id, m_caption) VALUES ('Bench', 'Bench');
INSERT INTO schema (s_module, s_field, s_type, s_ctl_pos) VALUES
  ('Bench', 'Title', 'ShortText', 0), ('Bench', 'Director', 'ShortText', 1), ('Bench', 'Studio', 'ShortText', 2),
  ('Bench', 'Genre', 'ShortText', 3), ('Bench', 'Country', 'ShortText', 4), ('Bench', 'Year', 'Number', 5),
  ('Bench', 'Length', 'Number', 6), ('Bench', 'Rating', 'NumberF', 7), ('Bench', 'Price', 'Number$', 8),
  ('Bench', 'Seen', 'Bool', 9);
SQL
fi

RUN=$WORK/run
REF=$WORK/reference.db
: > "$WORK/tovra.times"
: > "$WORK/sqlite3.times"
for i in $(seq "$RUNS"); do
  rm -rf "$RUN" && cp -r "$BASE" "$RUN"
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/t" "$TOVRA" --data-dir "$RUN" --import Bench "$CSV" --first-row-names > "$WORK/out" 2> "$WORK/err"
  cat "$WORK/t" >> "$WORK/tovra.times"
  expected="$ROWS records imported, 0 records skipped"
  [ "$(cat "$WORK/out")" = "$expected" ] || { echo "import_bench: tovra said: $(cat "$WORK/out") $(head -3 "$WORK/err")" >&2; exit 1; }

  rm -f "$REF"
  sqlite3 "$REF" "CREATE TABLE personal_bench (Title TEXT, Director TEXT, Studio TEXT, Genre TEXT, Country TEXT, Year INTEGER, Length INTEGER, Rating REAL, Price TEXT, Seen TEXT)"
  /usr/bin/time -f "%e %M %U %S" -o "$WORK/t" sqlite3 "$REF" ".import --csv --skip 1 $CSV personal_bench"
  cat "$WORK/t" >> "$WORK/sqlite3.times"
done

stored=$(sqlite3 "$RUN/collection.mdb" "SELECT count(*), sum(Year), round(sum(Price), 2), sum(Seen) FROM personal_bench")
echo "import of $ROWS rows x 10 mapped columns, $RUNS runs each (stored: count|sum Year|sum Price|sum Seen = $stored)"
python3 - "$WORK/tovra.times" "$WORK/sqlite3.times" <<'PY'
import statistics, sys
def load(p):
    rows = [tuple(map(float, line.split())) for line in open(p) if line.strip()]
    return [r[0] for r in rows], [r[1] / 1024 for r in rows], [r[2] + r[3] for r in rows]
t, tm, tc = load(sys.argv[1])
s, sm, sc = load(sys.argv[2])
for name, secs, mem, cpu in (("tovra --import ", t, tm, tc), ("sqlite3 .import", s, sm, sc)):
    print(f"{name}: wall min {min(secs):.2f} s, median {statistics.median(secs):.2f} s, max {max(secs):.2f} s; "
          f"CPU median {statistics.median(cpu):.2f} s; peak memory median {statistics.median(mem):.1f} MB")
print(f"ratio of medians tovra/sqlite3: wall {statistics.median(t) / statistics.median(s):.2f}, "
      f"CPU {statistics.median(tc) / statistics.median(sc):.2f}")
PY
