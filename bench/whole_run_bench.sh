#!/usr/bin/env bash
# Whole-run timings against the I/O floor, pinned to one, two and all CPUs;
# see whole_run_bench.py.
#   bench/whole_run_bench.sh BUILD_DIR [--pairs N] [--cpus 1,2,all] [--keep]
# BUILD_DIR is a configured build (Release or RelWithDebInfo); the bench
# helpers are built there first. Runs on $TMPDIR, else /dev/shm.
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR [--pairs N] [--cpus 1,2,all] [--keep]}"
shift
cmake --build "$build" --target korvada korvada_io_floor \
  korvada_keep_work_files -j "$(nproc)" >/dev/null
exec python3 "$(dirname "$0")/whole_run_bench.py" "$build" "$@"
