#!/usr/bin/env python3
"""Whole-run timings of korvada against the I/O floor, in one run.

Builds its own corpora (a fixed seed, so every run sees the same bytes):
256 bulletins of 100 KB in four reference orders (random, sorted, all-equal
and dense: full 80-column lines with a callsign on each), and the first 64
files of each as the 1x corpus. For each corpus it times, side by side and
interleaved, the floor (korvada_io_floor: read every bulletin once, write as
many bytes as the three work files and the database in 1 MiB writes, each
replacing an existing file, the database synced), a quiet forced rebuild
(-q -o -d65535) and the same in slow mode (-s). It prints medians, the
ratios of the four targets, the peak RSS of the runs and the peak
work-memory charge (capacity minus the lowest "Memory left" figure of a
run that is not quiet).

    bench/whole_run_bench.sh BUILD_DIR [--runs N]
"""

import argparse
import filecmp
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES = 256
FILES_1X = 64
FILE_BYTES = 100_000
ORDERS = ("random", "sorted", "all-equal", "dense")
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
TIME = "/usr/bin/time"  # Debian package "time"

WORDS = (
    "the and of to on from with will be active as operators team is QRV "
    "until end month this entity counts for logs uploaded daily direct box "
    "look low bands meters using activity island reef north south expedition "
    "plans include satellite contacts band conditions were good last week "
    "signals strong into Europe Asia Pacific stations reported openings "
    "around sunrise sunset bulletin compiled reports readers thanks all who "
    "sent news special event station celebrates anniversary club members "
    "Saturday Sunday UTC local time frequencies near 14.025 21.295 7.004 "
    "28.490 3.525 CW SSB RTTY FT8 IOTA EU-123 OC-045 NA-067 grid square "
    "license issued permit pending details later website online log search "
    "confirmations via bureau manager address PO Box envelope return postage "
    "contest weekend sprint rules categories single multi operator power "
    "entries due within days after results published next issue"
).split()


def random_call(rng):
    prefix = "".join(rng.choice(LETTERS) for _ in range(rng.choice((1, 1, 2))))
    digits = str(rng.randrange(10)) if rng.random() < 0.9 else str(
        rng.randrange(10, 100))
    suffix = "".join(rng.choice(LETTERS) for _ in range(rng.choice((1, 2, 3, 3))))
    call = prefix + digits + suffix
    return call if len(call) > 3 else call + "X"


def sorted_call(index):
    # A mixed-radix counter in byte order: letter, digit, three letters.
    suffix = ""
    for _ in range(3):
        suffix = LETTERS[index % 26] + suffix
        index //= 26
    digit = str(index % 10)
    index //= 10
    return LETTERS[index % 26] + digit + suffix


class Keywords:
    """The keyword each line takes, in the corpus's reference order."""

    def __init__(self, order, rng):
        self.order = order
        self.rng = rng
        self.pool = [random_call(rng) for _ in range(20000)]
        self.next_sorted = 0

    def next(self):
        if self.order == "all-equal":
            return "Q1ABC"
        if self.order == "sorted":
            # Ascending through the text; each call a few times in a row.
            call = sorted_call(self.next_sorted // 3 * 7)
            self.next_sorted += 1
            return call
        return self.rng.choice(self.pool)


class Words:
    """Ordinary words drawn in bulk, some with a comma or full stop."""

    def __init__(self, rng):
        self.rng = rng
        self.words = []

    def next(self):
        if not self.words:
            self.words = self.rng.choices(WORDS, k=4096)
            for i in self.rng.sample(range(4096), 320):
                self.words[i] += self.rng.choice(",.")
        return self.words.pop()


def text_line(rng, words, keywords, dense):
    """Words up to a random width; dense lines are cut at 80 columns."""
    width = 80 if dense else rng.randint(50, 76)
    calls = 1 if dense else rng.choice((0, 0, 0, 0, 1, 1, 2))
    call_slots = rng.sample(range(6), calls)
    line = ""
    for slot in range(width):
        word = keywords.next() if slot in call_slots else words.next()
        if not dense and line and len(line) + 1 + len(word) > width:
            break
        line = f"{line} {word}" if line else word
        if len(line) >= width:
            break
    return line[:80]


def bulletin(rng, words, keywords, number, dense):
    lines = [f"DX BULLETIN {number} - weekly news for the DX community"]
    size = len(lines[0]) + 2
    while size < FILE_BYTES:
        for _ in range(rng.randint(2, 6)):
            line = text_line(rng, words, keywords, dense)
            lines.append(line)
            size += len(line) + 2
        if rng.random() < 0.05:
            lines.append("QSL via the bureau or direct, DXCC credit expected.")
            size += len(lines[-1]) + 2
        lines.append("")
        size += 2
    data = "\r\n".join(lines).encode("ascii") + b"\r\n"
    return data[:FILE_BYTES]


def make_corpus(root, order):
    rng = random.Random(f"korvada-{order}")
    words = Words(rng)
    keywords = Keywords(order, rng)
    full = os.path.join(root, order, "B")
    one_x = os.path.join(root, order + "-1x", "B")
    os.makedirs(full)
    os.makedirs(one_x)
    for number in range(FILES):
        name = f"DX{number:03d}.TXT"
        with open(os.path.join(full, name), "wb") as out:
            out.write(bulletin(rng, words, keywords, number, order == "dense"))
        if number < FILES_1X:
            os.link(os.path.join(full, name), os.path.join(one_x, name))


def run(command, cwd, capture=False):
    """Wall seconds, peak RSS in KiB, exit status and output of one run.

    The peak RSS comes from /usr/bin/time: a child forked straight from this
    process would count this process's pages in its own peak."""
    rss_file = os.path.join(cwd, ".rss")
    start = time.perf_counter()
    child = subprocess.run(
        [TIME, "-f", "%M", "-o", rss_file] + command, cwd=cwd,
        stdout=subprocess.PIPE if capture else subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    with open(rss_file) as text:
        rss_kib = int(text.read().split()[-1])
    return seconds, rss_kib, child.returncode, child.stdout or b""


class Corpus:
    def __init__(self, root, name, build):
        self.name = name
        self.dir = os.path.join(root, name)
        self.build = build
        self.times = {"floor": [], "fast": [], "slow": []}
        self.rss_kib = 0

    def korvada(self, mode):
        command = [os.path.join(self.build, "korvada")]
        if mode == "slow":
            command.append("-s")
        return command + ["-q", "-o", "-d65535", "B", "OUT.FUL"]

    def prepare(self):
        """Work-file sizes, the floor's targets and the peak charge."""
        keep = os.path.join(self.dir, "keep")
        os.makedirs(keep)
        os.symlink("../B", os.path.join(keep, "B"))  # the same names shown
        tool = os.path.join(self.build, "bench", "korvada_keep_work_files")
        _, _, status, _ = run([tool, "-q", "-o", "-d65535", "B", "OUT.FUL"],
                              keep)
        if status != 0:
            sys.exit(f"{self.name}: the work-file run ended with {status}")
        names = ("KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT", "OUT.FUL")
        self.sizes = {n: os.path.getsize(os.path.join(keep, n)) for n in names}
        expected = os.path.join(self.dir, "EXPECTED.FUL")
        os.rename(os.path.join(keep, "OUT.FUL"), expected)
        shutil.rmtree(keep)

        self.floor_dir = os.path.join(self.dir, "floor")
        os.makedirs(self.floor_dir)
        for name in names:
            open(os.path.join(self.floor_dir, name), "wb").close()

        # Not quiet, for the "Memory left" figures; fast and slow must agree.
        command = [a for a in self.korvada("fast") if a != "-q"]
        _, _, status, output = run(command, self.dir, capture=True)
        figures = [int(n) for n in re.findall(rb"Memory left: (-?\d+) Bytes",
                                              output)]
        if status != 0 or not figures:
            sys.exit(f"{self.name}: the console run ended with {status}")
        self.peak_charge = self.capacity() - min(figures)
        for mode in ("fast", "slow"):
            _, _, status, _ = run(self.korvada(mode), self.dir)
            database = os.path.join(self.dir, "OUT.FUL")
            if status != 0 or not filecmp.cmp(database, expected, False):
                sys.exit(f"{self.name}: the {mode} run gave another database")

    def capacity(self):
        cache = os.path.join(self.build, "CMakeCache.txt")
        with open(cache) as text:
            match = re.search(r"^KORVADA_WORK_MEMORY:\w+=(\d+)", text.read(),
                              re.M)
        return int(match.group(1)) if match else 268435456

    def floor_command(self):
        tool = os.path.join(self.build, "bench", "korvada_io_floor")
        sizes = [f"{n}={b}" for n, b in self.sizes.items()]
        return [tool, self.floor_dir] + sizes + ["--", "B"]

    def time_once(self):
        for kind, command in (("floor", self.floor_command()),
                              ("fast", self.korvada("fast")),
                              ("slow", self.korvada("slow"))):
            seconds, rss, status, _ = run(command, self.dir)
            if status != 0:
                sys.exit(f"{self.name}: {kind} run ended with {status}")
            self.times[kind].append(seconds * 1000)
            if kind != "floor":
                self.rss_kib = max(self.rss_kib, rss)

    def median(self, kind):
        return statistics.median(self.times[kind])


def mib(n):
    return n / (1024 * 1024)


def report(corpora, runs, scratch):
    by_name = {c.name: c for c in corpora}
    print(f"\nkorvada whole runs, median of {runs}, on {scratch}")
    print(f"{'corpus':<13}{'in MB':>7}{'db MB':>7}{'floor ms':>10}"
          f"{'fast ms':>9}{'slow ms':>9}{'fast/fl':>9}{'slow/fa':>9}"
          f"{'RSS MiB':>9}{'charge':>8}{'RSS-ch':>8}")
    for c in corpora:
        size_in = c.sizes["KORVADA.TXT"] / 1e6
        print(f"{c.name:<13}{size_in:>7.1f}{c.sizes['OUT.FUL'] / 1e6:>7.1f}"
              f"{c.median('floor'):>10.1f}{c.median('fast'):>9.1f}"
              f"{c.median('slow'):>9.1f}"
              f"{c.median('fast') / c.median('floor'):>9.2f}"
              f"{c.median('slow') / c.median('fast'):>9.2f}"
              f"{mib(c.rss_kib * 1024):>9.1f}{mib(c.peak_charge):>8.1f}"
              f"{mib(c.rss_kib * 1024 - c.peak_charge):>8.1f}")

    verdicts = []

    def check(label, value, limit):
        ok = value <= limit
        verdicts.append(ok)
        print(f"  {label:<44}{value:>7.2f}  (at most {limit}) "
              f"{'ok' if ok else 'MISSED'}")

    print("\nTarget 1: fast rebuild / floor, 256 files")
    check("random", by_name["random"].median("fast") /
          by_name["random"].median("floor"), 2.5)
    print("Target 2: slow / fast")
    for name in ("random", "dense"):
        c = by_name[name]
        check(name, c.median("slow") / c.median("fast"), 1.3)
    print("Target 3: 4x input (256 files) / 1x (64 files)")
    for name in ("random", "sorted", "all-equal"):
        for mode in ("fast", "slow"):
            check(f"{name} {mode}", by_name[name].median(mode) /
                  by_name[name + "-1x"].median(mode), 4.4)
    print("Target 4: peak RSS - peak charge, MiB")
    for c in corpora:
        check(c.name, mib(c.rss_kib * 1024 - c.peak_charge), 16)
    print(f"\n{sum(verdicts)} of {len(verdicts)} checks within their limits")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="build folder holding korvada and bench/")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep", action="store_true",
                        help="keep the scratch folder")
    args = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is missing: apt-get install time")
    build = os.path.abspath(args.build)
    base = os.environ.get("TMPDIR") or (
        "/dev/shm" if os.path.isdir("/dev/shm") else None)
    scratch = tempfile.mkdtemp(prefix="korvada-whole-", dir=base)
    try:
        started = time.perf_counter()
        for order in ORDERS:
            make_corpus(scratch, order)
        names = [n for o in ORDERS for n in (o, o + "-1x")]
        corpora = [Corpus(scratch, n, build) for n in names]
        for c in corpora:
            c.prepare()
        print(f"corpora ready in {time.perf_counter() - started:.1f} s",
              file=sys.stderr)
        for _ in range(args.runs):
            for c in corpora:
                c.time_once()
        report(corpora, args.runs, os.path.dirname(scratch))
    finally:
        if args.keep:
            print(f"kept {scratch}", file=sys.stderr)
        else:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
