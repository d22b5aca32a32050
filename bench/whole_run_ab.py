#!/usr/bin/env python3
"""Whole runs of two korvada builds in paired runs, pinned to CPUs.

Builds the random, dense and all-equal corpora of whole_run_bench.py and
times quiet forced rebuilds (-q -o -d65535) of the old and the new build on
each, A B A B, pinned with taskset to one CPU, two CPUs (the idlest ones)
and all CPUs. Prints the median wall and CPU (user + system) milliseconds of
each build and the median over the pairs of new / old. Whether the two write
the same bytes is compare_builds.py's business.

    bench/whole_run_ab.py OLD_BUILD NEW_BUILD [--pairs N] [--cpus 1,2,all]
        [--slow]
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_run_bench as bench  # noqa: E402

ORDERS = ("random", "dense", "all-equal")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--pairs", type=int, default=9)
    parser.add_argument("--cpus", default="1,2,all")
    parser.add_argument("--slow", action="store_true", help="run with -s")
    args = parser.parse_args()

    def command(build):
        return ([os.path.join(os.path.abspath(build), "korvada")] +
                (["-s"] if args.slow else []) +
                ["-q", "-o", "-d65535", "B", "OUT.FUL"])

    base = os.environ.get("TMPDIR") or (
        "/dev/shm" if os.path.isdir("/dev/shm") else None)
    scratch = tempfile.mkdtemp(prefix="korvada-ab-", dir=base)
    try:
        for order in ORDERS:
            bench.make_corpus(scratch, order)
        print(f"whole runs{' -s' if args.slow else ''}, new / old: "
              f"{args.pairs} paired runs (A B A B)")
        bench.print_ab_header()
        for _, label, choose in bench.cpu_sets(args.cpus):
            cpus = choose()
            for order in ORDERS:
                folder = os.path.join(scratch, order)
                a, b = [], []
                for _ in range(args.pairs):
                    for side, build in ((a, args.old), (b, args.new)):
                        seconds, cpu, _, status, _ = bench.run(
                            command(build), folder, cpus)
                        if status != 0:
                            sys.exit(f"{build} on {order} ended with {status}")
                        side.append((seconds * 1000, cpu * 1000))
                bench.print_ab_row(label, order, a, b)
            print(f"  (pinned to CPUs {cpus})")
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
