#!/usr/bin/env python3
"""The keyword sort of two builds in paired runs, pinned to CPUs.

Builds the whole-run corpora (see whole_run_bench.py), leaves each one's
KEYWORDS.TXT with the old build's korvada_keep_work_files, and times
korvada_sort_bench of the old and the new build on them, A B A B, pinned with
taskset to one CPU, two CPUs (the idlest ones) and all CPUs. Both builds must
write the same keys (the same hash). For each corpus it prints the median
wall and CPU milliseconds of each build (each run's own median of its
repeats) and the median over the pairs of new / old.

    bench/sort_ab.py OLD_BUILD NEW_BUILD [--pairs N] [--cpus 1,2,all]

Each build must have korvada_sort_bench and korvada_keep_work_files built
(cmake --build BUILD --target korvada_sort_bench korvada_keep_work_files).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_run_bench as bench  # noqa: E402

FIGURES = re.compile(rb"hash (\w+) wall_ms ([\d.]+) cpu_ms ([\d.]+)")


def sort_run(build, files, cpus):
    """(hash, wall ms, CPU ms) of each file, from one korvada_sort_bench."""
    tool = os.path.join(build, "bench", "korvada_sort_bench")
    output = subprocess.run(["taskset", "-c", cpus, tool] + files,
                            check=True, stdout=subprocess.PIPE).stdout
    found = FIGURES.findall(output)
    if len(found) != len(files):
        sys.exit(f"unexpected output of {tool}:\n{output.decode()}")
    return [(h, float(w), float(c)) for h, w, c in found]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--cpus", default="1,2,all")
    args = parser.parse_args()
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    base = os.environ.get("TMPDIR") or (
        "/dev/shm" if os.path.isdir("/dev/shm") else None)
    scratch = tempfile.mkdtemp(prefix="korvada-sort-", dir=base)
    try:
        keep = os.path.join(old, "bench", "korvada_keep_work_files")
        files = []
        for order in bench.ORDERS:
            bench.make_corpus(scratch, order)
            corpus = os.path.join(scratch, order)
            subprocess.run([keep, "-q", "-o", "-d65535", "B", "OUT.FUL"],
                           cwd=corpus, check=True)
            files.append(os.path.join(corpus, "KEYWORDS.TXT"))
        print(f"keyword sort, new / old: {args.pairs} paired runs (A B A B), "
              "each the median of its repeats")
        bench.print_ab_header()
        for _, label, choose in bench.cpu_sets(args.cpus):
            cpus = choose()
            runs = {"old": [], "new": []}
            for _ in range(args.pairs):
                runs["old"].append(sort_run(old, files, cpus))
                runs["new"].append(sort_run(new, files, cpus))
            for i, order in enumerate(bench.ORDERS):
                a = [r[i] for r in runs["old"]]
                b = [r[i] for r in runs["new"]]
                if {x[0] for x in a} != {x[0] for x in b} or len(
                        {x[0] for x in a}) != 1:
                    sys.exit(f"{order}: the builds wrote other keys")
                bench.print_ab_row(label, order, [x[1:] for x in a],
                                   [x[1:] for x in b])
            print(f"  (pinned to CPUs {cpus})")
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
