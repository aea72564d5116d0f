#!/usr/bin/env bash
# Runs every benchmark script of this folder against the given build folder.
set -euo pipefail
BUILD=${1:-build}
cd "$(dirname "$0")/.."
for script in bench/*_bench.sh; do
  echo "== $script"
  bash "$script" "$BUILD"
done
