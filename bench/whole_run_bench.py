#!/usr/bin/env python3
"""Whole-run timings of korvada against the I/O floor, pinned to CPUs.

Builds its own corpora (a fixed seed, so every run sees the same bytes):
256 bulletins of 100 KB in four reference orders (random, sorted, all-equal
and dense: full 80-column lines with a callsign on each), and the first 64
files of each as the 1x corpus. The floor (korvada_io_floor: read every
bulletin once, write as many bytes as the three work files and the database
in 1 MiB writes, each replacing an existing file, the database synced) and
quiet forced rebuilds (-q -o -d65535, and the same with -s) are timed pinned
with taskset to one CPU, two CPUs (the idlest ones) and all CPUs. Each ratio
comes from paired runs, A B A B: the ratio of each pair, median over the
pairs, for the wall time and for the CPU time (user + system of the run).
It prints the ratios
of the four targets, the peak RSS of every run against the corpus's peak
work-memory charge (capacity minus the lowest "Memory left" figure of a run
that is not quiet).

    bench/whole_run_bench.sh BUILD_DIR [--pairs N] [--cpus 1,2,all]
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



def run(command, cwd, cpus=None, capture=False):
    """Wall and CPU seconds, peak RSS in KiB, exit status and output.

    The peak RSS comes from /usr/bin/time: a child forked straight from this
    process would count this process's pages in its own peak. Its resource
    use, from wait4, holds the run's, which it waited for."""
    rss_file = os.path.join(cwd, ".rss")
    out_file = os.path.join(cwd, ".out")
    if cpus is not None:
        command = ["taskset", "-c", cpus] + command
    with open(out_file if capture else os.devnull, "wb") as out:
        start = time.perf_counter()
        child = subprocess.Popen([TIME, "-f", "%M", "-o", rss_file] + command,
                                 cwd=cwd, stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    with open(rss_file) as text:
        rss_kib = int(text.read().split()[-1])
    output = b""
    if capture:
        with open(out_file, "rb") as text:
            output = text.read()
    return (seconds, usage.ru_utime + usage.ru_stime, rss_kib,
            child.returncode, output)


class Corpus:
    def __init__(self, root, name, build):
        self.name = name
        self.dir = os.path.join(root, name)
        self.build = build
        self.rss_kib = 0

    def korvada(self, mode):
        command = [os.path.join(self.build, "korvada")]
        if mode == "slow":
            command.append("-s")
        return command + ["-q", "-o", "-d65535", "B", "OUT.FUL"]

    def command(self, kind):
        return self.floor_command() if kind == "floor" else self.korvada(kind)

    def prepare(self):
        """Work-file sizes, the floor's targets and the peak charge."""
        keep = os.path.join(self.dir, "keep")
        os.makedirs(keep)
        os.symlink("../B", os.path.join(keep, "B"))  # the same names shown
        tool = os.path.join(self.build, "bench", "korvada_keep_work_files")
        status = run([tool, "-q", "-o", "-d65535", "B", "OUT.FUL"], keep)[3]
        if status != 0:
            sys.exit(f"{self.name}: the work-file run ended with {status}")
        names = ("KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT", "OUT.FUL")
        self.sizes = {n: os.path.getsize(os.path.join(keep, n)) for n in names}
        expected = os.path.join(self.dir, "EXPECTED.FUL")
        os.rename(os.path.join(keep, "OUT.FUL"), expected)
        self.expected = expected
        shutil.rmtree(keep)

        self.floor_dir = os.path.join(self.dir, "floor")
        os.makedirs(self.floor_dir)
        for name in names:
            open(os.path.join(self.floor_dir, name), "wb").close()

        # Not quiet, for the "Memory left" figures; fast and slow must agree.
        command = [a for a in self.korvada("fast") if a != "-q"]
        _, _, rss, status, output = run(command, self.dir, capture=True)
        self.rss_kib = max(self.rss_kib, rss)
        figures = [int(n) for n in re.findall(rb"Memory left: (-?\d+) Bytes",
                                              output)]
        if status != 0 or not figures:
            sys.exit(f"{self.name}: the console run ended with {status}")
        self.peak_charge = self.capacity() - min(figures)
        for mode in ("fast", "slow"):
            self.timed(mode)
            self.check_database(mode)

    def check_database(self, mode):
        database = os.path.join(self.dir, "OUT.FUL")
        if not filecmp.cmp(database, self.expected, False):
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

    def timed(self, kind, cpus=None):
        """(wall, CPU) seconds of one run of `kind`: floor, fast or slow."""
        seconds, cpu, rss, status, _ = run(self.command(kind), self.dir, cpus)
        if status != 0:
            sys.exit(f"{self.name}: {kind} run ended with {status}")
        if kind != "floor":
            self.rss_kib = max(self.rss_kib, rss)
        return seconds, cpu


def paired(a, b, pairs):
    """Medians over `pairs` runs A B A B of B's time over A's: (wall, CPU),
    and the median wall and CPU seconds of each side."""
    walls, cpus, times = [], [], {"a": [], "b": []}
    for _ in range(pairs):
        first = a()
        second = b()
        walls.append(second[0] / first[0])
        cpus.append(second[1] / first[1])
        times["a"].append(first)
        times["b"].append(second)

    def medians(side):
        return tuple(statistics.median(t[k] for t in times[side])
                     for k in (0, 1))
    return (statistics.median(walls), statistics.median(cpus),
            medians("a"), medians("b"))


def idle_ticks():
    """Idle and I/O-wait ticks of each CPU so far, from /proc/stat."""
    ticks = {}
    with open("/proc/stat") as stat:
        for line in stat:
            fields = line.split()
            if fields[0].startswith("cpu") and fields[0] != "cpu":
                ticks[int(fields[0][3:])] = int(fields[4]) + int(fields[5])
    return ticks


def least_busy(count):
    """The `count` CPUs of this process that were idlest over half a
    second: on a shared machine, a CPU another job keeps busy is left
    alone."""
    mine = sorted(os.sched_getaffinity(0))
    if count >= len(mine) or not os.path.exists("/proc/stat"):
        return mine[-count:]
    before = idle_ticks()
    time.sleep(0.5)
    after = idle_ticks()
    idle = {c: after.get(c, 0) - before.get(c, 0) for c in mine}
    return sorted(sorted(mine, key=lambda c: (idle[c], c))[-count:])


def cpu_sets(wanted):
    """(want, label, taskset list) for each of "1", "2", "all"; a set
    smaller than all is chosen when it is measured, by least_busy."""
    mine = sorted(os.sched_getaffinity(0))
    sets = []
    for want in wanted.split(","):
        if want == "all":
            sets.append((want, f"all {len(mine)}",
                         lambda: ",".join(str(c) for c in mine)))
            continue
        count = int(want)
        if count > len(mine):
            print(f"skipping {count} CPUs: only {len(mine)} here",
                  file=sys.stderr)
            continue
        label = f"{count} CPU" + ("s" if count > 1 else "")
        sets.append((want, label, lambda n=count: ",".join(
            str(c) for c in least_busy(n))))
    return sets


def print_ab_header():
    """The column heads of print_ab_row."""
    print(f"{'CPUs':<9}{'corpus':<11}{'old ms':>8}{'new ms':>8}"
          f"{'new/old':>8}{'old CPU':>9}{'new CPU':>9}{'CPU n/o':>8}")


def print_ab_row(label, corpus, a, b):
    """One line of a comparison of two builds: `a` and `b` hold the old and
    the new build's (wall ms, CPU ms) of the same paired runs; the medians
    of each and the median over the pairs of new / old."""
    def median(side, k):
        return statistics.median(x[k] for x in side)

    def ratio(k):
        return statistics.median(y[k] / x[k] for x, y in zip(a, b))
    print(f"{label:<9}{corpus:<11}{median(a, 0):>8.1f}{median(b, 0):>8.1f}"
          f"{ratio(0):>8.3f}{median(a, 1):>9.1f}{median(b, 1):>9.1f}"
          f"{ratio(1):>8.3f}")


def mib(n):
    return n / (1024 * 1024)


class Verdicts:
    def __init__(self):
        self.results = []

    def check(self, label, value, limit):
        ok = value <= limit
        self.results.append(ok)
        print(f"  {label:<46}{value:>7.2f}  (at most {limit}) "
              f"{'ok' if ok else 'MISSED'}")


def measure(by_name, cpus, pairs):
    """The paired ratios on one CPU set."""
    def side(corpus, kind):
        return lambda: corpus.timed(kind, cpus)
    random_corpus = by_name["random"]
    found = {"floor": paired(side(random_corpus, "floor"),
                             side(random_corpus, "fast"), pairs)}
    for name in ("random", "dense"):
        c = by_name[name]
        found["slow " + name] = paired(side(c, "fast"), side(c, "slow"), pairs)
    for name in ("random", "sorted", "all-equal"):
        for mode in ("fast", "slow"):
            found[f"4x {name} {mode}"] = paired(
                side(by_name[name + "-1x"], mode), side(by_name[name], mode),
                pairs)
    return found


def report(corpora, results, pairs, scratch):
    print(f"\nkorvada whole runs on {scratch}: 256 x 100 KB, quiet forced "
          f"rebuilds;\neach ratio the median of {pairs} paired runs (A B A B)")
    print(f"\n{'CPUs':<9}{'floor ms':>9}{'fast ms':>8}{'slow ms':>8}"
          f"{'floor CPU':>10}{'fast CPU':>9}{'fast/fl':>8}{'CPU f/fl':>9}"
          f"{'slow/fa':>8}{'dense s/f':>10}{'4x/1x max':>10}")
    for _, label, found in results:
        floor = found["floor"]
        slow = found["slow random"]
        worst = max(v[0] for k, v in found.items() if k.startswith("4x "))
        print(f"{label:<9}{floor[2][0] * 1000:>9.1f}{floor[3][0] * 1000:>8.1f}"
              f"{slow[3][0] * 1000:>8.1f}{floor[2][1] * 1000:>10.1f}"
              f"{floor[3][1] * 1000:>9.1f}{floor[0]:>8.2f}{floor[1]:>9.2f}"
              f"{slow[0]:>8.2f}{found['slow dense'][0]:>10.2f}{worst:>10.2f}")
    print("(ms: medians of the runs, wall and CPU = user + system)")

    print(f"\n{'corpus':<13}{'in MB':>7}{'db MB':>7}{'RSS MiB':>9}"
          f"{'charge':>8}{'RSS-ch':>8}")
    for c in corpora:
        print(f"{c.name:<13}{c.sizes['KORVADA.TXT'] / 1e6:>7.1f}"
              f"{c.sizes['OUT.FUL'] / 1e6:>7.1f}"
              f"{mib(c.rss_kib * 1024):>9.1f}{mib(c.peak_charge):>8.1f}"
              f"{mib(c.rss_kib * 1024 - c.peak_charge):>8.1f}")

    verdicts = Verdicts()
    limits = {"1": (2.5, 1.3), "2": (2.0, 1.3), "all": (1.6, None)}
    for want, label, found in results:
        fast_limit, slow_limit = limits.get(want, (None, None))
        if fast_limit is None:
            continue
        number = {"1": 1, "2": 2, "all": 3}[want]
        print(f"\nTarget {number}, {label}: fast / floor (wall)"
              + (", slow / fast" if slow_limit else ""))
        verdicts.check("fast / floor, random", found["floor"][0], fast_limit)
        if slow_limit:
            for name in ("random", "dense"):
                verdicts.check(f"slow / fast, {name}",
                               found["slow " + name][0], slow_limit)
    print("\nTarget 4: 4x input (256 files) / 1x (64 files), wall")
    for _, label, found in results:
        for name in ("random", "sorted", "all-equal"):
            for mode in ("fast", "slow"):
                verdicts.check(f"{label}: {name} {mode}",
                               found[f"4x {name} {mode}"][0], 4.4)
    print("Target 4: peak RSS - peak charge, MiB")
    for c in corpora:
        verdicts.check(c.name, mib(c.rss_kib * 1024 - c.peak_charge), 16)
    print(f"\n{sum(verdicts.results)} of {len(verdicts.results)} checks "
          "within their limits")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="build folder holding korvada and bench/")
    parser.add_argument("--pairs", type=int, default=7,
                        help="paired runs per ratio (default 7)")
    parser.add_argument("--cpus", default="1,2,all",
                        help="CPU counts to pin to, of 1, 2, ..., all")
    parser.add_argument("--keep", action="store_true",
                        help="keep the scratch folder")
    args = parser.parse_args()
    if not os.access(TIME, os.X_OK):
        sys.exit(f"{TIME} is missing: apt-get install time")
    if shutil.which("taskset") is None:
        sys.exit("taskset is missing: apt-get install util-linux")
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
        by_name = {c.name: c for c in corpora}
        results = []
        pinned = []
        for want, label, choose in cpu_sets(args.cpus):
            cpus = choose()
            results.append((want, label, measure(by_name, cpus, args.pairs)))
            pinned.append(f"{label}: {cpus}")
            print(f"{label} (CPUs {cpus}) measured at "
                  f"{time.perf_counter() - started:.0f} s", file=sys.stderr)
        for c in corpora:
            c.timed("fast")
            c.check_database("fast")
        report(corpora, results, args.pairs, os.path.dirname(scratch))
        print("pinned to CPUs " + "; ".join(pinned))
    finally:
        if args.keep:
            print(f"kept {scratch}", file=sys.stderr)
        else:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
