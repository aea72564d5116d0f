#!/usr/bin/env bash
# Export speed and memory: `tovra --export Movie FILE` to tab-separated text
# and to XML against the sqlite3 shell writing the same columns of the same
# table, in the same order, to a file, in the same run. Each is timed from
# process start to exit, RUNS times, interleaved; min/median/max of the wall
# time, the CPU time (user + system, steadier on a busy machine) and the peak
# resident memory are printed, and the ratios of the medians.
# Memory staying flat is shown by the same export over a tenth of the records.
#
# The Movie layout is widened to 14 shown columns of every exported kind
# (text, numbers, yes/no, amounts, dates), sorted by Title as stored.
#   bash bench/export_bench.sh [BUILD=build] [COUNT=100000] [RUNS=7]
set -euo pipefail
BUILD=${1:-build}
COUNT=${2:-100000}
RUNS=${3:-7}
cd "$(dirname "$0")/.."
for tool in sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "export_bench: $tool is needed" >&2; exit 1; }
done
[ -x "$BUILD/tovra" ] && [ -x "$BUILD/gen_movies" ] || { echo "export_bench: build tovra and gen_movies first" >&2; exit 1; }

SHOWN="'Title','Year','Format','Genre','MPAARating','Director','Studio','UPC','Runtime','Owned','Value','PurchaseDate','PurchasePrice','MyRating'"
make_data() { # folder count
  if [ ! -f "$1/collection.mdb" ]; then
    "$BUILD/gen_movies" "$1" "$2" 100 >/dev/null
    sqlite3 "$1/collection.mdb" "UPDATE schema SET s_grid_visible = (s_field IN ($SHOWN)) WHERE s_module = 'Movie';"
  fi
}
DATA="$BUILD/bench-data/export-movies-$COUNT"
SMALL="$BUILD/bench-data/export-movies-$((COUNT / 10))"
make_data "$DATA" "$COUNT"
make_data "$SMALL" $((COUNT / 10))
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# The reference statement: the columns our text export writes in its header,
# in the stored sort order.
"$BUILD/tovra" --data-dir "$DATA" --export Movie "$OUT/probe.txt"
COLUMNS=$(head -1 "$OUT/probe.txt" | tr -d '\r' | sed 's/\t/], [/g; s/^/[/; s/$/]/')
ORDER=$(sqlite3 "$DATA/collection.mdb" "SELECT group_concat('[' || s_field || ']' || CASE WHEN s_grid_sort < 0 THEN ' DESC' ELSE '' END, ', ') FROM (SELECT * FROM schema WHERE s_module = 'Movie' AND s_grid_sort IS NOT NULL ORDER BY abs(s_grid_sort));")
SQL="SELECT $COLUMNS FROM personal_movie${ORDER:+ ORDER BY $ORDER}"
echo "records: $COUNT, statement: $SQL"

python3 - "$BUILD/tovra" "$DATA" "$SMALL" "$OUT" "$RUNS" "$SQL" <<'PY'
import os, statistics, subprocess, sys, time
tovra, data, small, out, runs, sql = sys.argv[1:7]
runs = int(runs)

def measure(argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"export_bench: {argv} failed")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0  # s, s, MiB

cases = {
    "tovra text": [tovra, "--data-dir", data, "--export", "Movie", f"{out}/movies.txt"],
    "tovra xml": [tovra, "--data-dir", data, "--export", "Movie", f"{out}/movies.xml"],
    "sqlite3 shell": ["sqlite3", "-batch", "-header", "-separator", "\t", "-newline", "\r\n",
                      "-cmd", f".output {out}/sqlite3.txt", f"{data}/collection.mdb", sql],
    "tovra xml, tenth": [tovra, "--data-dir", small, "--export", "Movie", f"{out}/small.xml"],
}
results = {name: [] for name in cases}
for _ in range(runs):
    for name, argv in cases.items():
        results[name].append(measure(argv))

def lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)
print(f"lines: text {lines(out + '/movies.txt')}, sqlite3 {lines(out + '/sqlite3.txt')}, xml {lines(out + '/movies.xml')}; "
      f"bytes: text {os.path.getsize(out + '/movies.txt')}, xml {os.path.getsize(out + '/movies.xml')}, "
      f"sqlite3 {os.path.getsize(out + '/sqlite3.txt')}")
print(f"{'case':18} {'wall min':>8} {'median':>7} {'max':>7} {'cpu min':>8} {'median':>7} {'max':>7} {'peak MiB':>9}")
for name, samples in results.items():
    walls = [w for w, _, _ in samples]
    cpus = [c for _, c, _ in samples]
    peak = max(m for _, _, m in samples)
    print(f"{name:18} {min(walls):8.3f} {statistics.median(walls):7.3f} {max(walls):7.3f} "
          f"{min(cpus):8.3f} {statistics.median(cpus):7.3f} {max(cpus):7.3f} {peak:9.1f}")
ref_wall = statistics.median(w for w, _, _ in results["sqlite3 shell"])
ref_cpu = statistics.median(c for _, c, _ in results["sqlite3 shell"])
for name in ("tovra text", "tovra xml"):
    wall = statistics.median(w for w, _, _ in results[name]) / ref_wall
    cpu = statistics.median(c for _, c, _ in results[name]) / ref_cpu
    print(f"{name} / sqlite3 shell, medians: wall {wall:.2f}, cpu {cpu:.2f} (limit 1.5)")
PY
