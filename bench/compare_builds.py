#!/usr/bin/env python3
"""Runs two korvada builds on the same corpora and compares every byte.

For each corpus and each option set (default, -s, -q) it compares the exit
status, the whole console output, the database and the files left behind
(with --strace also the size of every write call, so that buffers are seen
to be flushed at the same points);
with korvada_keep_work_files it also compares the three work files. Ordinary
corpora are generated as in whole_run_bench.py; the odd ones hold CR-only,
LF-only and mixed line ends, Ctrl-Z, NUL and high bytes, lines past 80 and
255 characters, one-line and empty files, keywords past 20 characters, lines
of more than 39 words, huge paragraphs and 257 files.

    bench/compare_builds.py OLD_BUILD NEW_BUILD [--only NAME]

Both builds must be configured with the same KORVADA_WORK_MEMORY; a small one
(2000000) makes the corpora "fallback", "sort-stop", "collect-203" and
"load-203" reach the slow-mode fallback, the too-many-files stop and error
203 in collection and in the load.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_run_bench as bench  # noqa: E402

WORK_FILES = ("KORVADA.TXT", "KEYWORDS.TXT", "KEYWORDS.SRT")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def generated(root, order, files, file_bytes=bench.FILE_BYTES):
    rng = random.Random(f"compare-{order}-{files}")
    words = bench.Words(rng)
    keywords = bench.Keywords(order, rng)
    for number in range(files):
        data = bench.bulletin(rng, words, keywords, number, order == "dense")
        write(os.path.join(root, "B", f"F{number:03d}.TXT"), data[:file_bytes])


def odd(root):
    b = os.path.join(root, "B")
    write(os.path.join(b, "CRONLY.TXT"),
          b"Title Q1AAA\rLine Q1CR one\r\rQ2CR two, Q1CR\rlast Q3CR")
    write(os.path.join(b, "LFONLY.TXT"),
          b"Title\nQ1LF one\n\nQ2LF two\nDXCC QSL DXAC\n\n\nQ1LF again\n")
    write(os.path.join(b, "MIXED.TXT"),
          b"T\r\nQ1MX a\rQ2MX b\nQ3MX c\r\n\r\n\n\rQ4MX d\r\r\nQ5MX")
    write(os.path.join(b, "CTRLZ.TXT"),
          b"T\r\nQ1CZ before\r\n\r\nQ2CZ\x1aQ3CZ after\r\nQ4CZ\r\n")
    write(os.path.join(b, "ZFIRST.TXT"), b"\x1aQ1ZZ\r\n")
    write(os.path.join(b, "EMPTY.TXT"), b"")
    write(os.path.join(b, "ONELINE.TXT"), b"Q1ONE only line")
    write(os.path.join(b, "ONELINE2.TXT"), b"Q1ONE only line\r\n")
    write(os.path.join(b, "BYTES.TXT"),
          b"T\r\nQ1NUL\x00X and Q1HI\xe4\xff tab\tQ2TAB \x01Q3CTL\r\n"
          b"\x80\x90 Q1AB* Q1AB# Q1AB&x q1ab Q1ABc\r\n\r\n")
    long_word = b"Q1" + b"ABCDEFGHIJKLMNOPQRSTUVWXYZ" * 3
    write(os.path.join(b, "LONG.TXT"),
          b"T\r\n" + b"x " * 39 + b"Q9END\r\n" +
          b"Q1LONG " + b"y" * 300 + b" Q2LONG\r\n" +
          long_word + b"\r\n" +
          b"Q1ABCDEFGHIJKLMNOPQRS Q1ABCDEFGHIJKLMNOPQRSTU\r\n" +
          b"z" * 70000 + b"\r\n" + b" " * 80 + b"Q1PASTBLANK\r\n" +
          b"\t\x01 \r\n" + b"Q1AFTERCTL\r\n\r\n" +
          b"a," * 45 + b"Q7WORDS\r\n" + b"Q1A/Q2B Q1A2B3 Q12AB QB12C 1234\r\n")
    big = b"T\r\n" + b"".join(b"Q%dBIG paragraph line %d\r\n" % (i % 10, i)
                              for i in range(3000)) + b"\r\n"
    write(os.path.join(b, "BIGPARA.TXT"), big)
    write(os.path.join(b, "BLANKS.TXT"), b"\r\n" * 50 + b"Q1BL\r\n")
    write(os.path.join(root, "C", "SECOND.TXT"),
          b"Second dir\r\nQ1ABC Q1ABC QSL QSL\r\n\r\nQ1ABC\r\n")
    write(os.path.join(root, "C", ".HIDDEN.TXT"), b"T\r\nQ1HID\r\n")
    os.makedirs(os.path.join(root, "C", "SUBDIR"))
    return ["B", "C"]


def self_read(root):
    generated(root, "random", 5)
    b = os.path.join(root, "B")
    for i, name in enumerate(sorted(os.listdir(b))):
        os.rename(os.path.join(b, name),
                  os.path.join(root, ("A" if i < 3 else "Z") + name))
    os.rmdir(b)
    return ["."]


def many(root, files):
    for number in range(files):
        write(os.path.join(root, "B", f"M{number:03d}.TXT"),
              b"Title\r\nQ%dM%c%c text\r\n\r\n" %
              (number % 10, 65 + number % 26, 65 + number // 26 % 26))


def corpora(root):
    """(name, search directories) of every corpus, built under root."""
    made = []

    def add(name, build, *args):
        path = os.path.join(root, name)
        os.makedirs(path)
        dirs = build(path, *args) or ["B"]
        made.append((name, path, dirs))

    add("samples", lambda p: [shutil.copytree(
        os.path.join(os.path.dirname(__file__), "..", "samples", d),
        os.path.join(p, d)) and d for d in ("ARRLDXB", "OPDX", "DXNEWS")])
    for order in bench.ORDERS:
        add(order, generated, order, 12)
    add("odd", odd)
    # The work files in a search directory: read while they are written.
    add("self", self_read)
    add("files-256", many, 256)
    add("files-257", many, 257)
    # For a build with a small work memory (2000000 bytes):
    add("fallback", generated, "random", 40, 60000)  # the load fails
    add("sort-stop", generated, "dense", 150, 50000)  # too many keys
    add("collect-203", lambda p: write(
        os.path.join(p, "B", "HUGE.TXT"),
        b"".join(b"Q1HG line %d\r\n" % i for i in range(30000))))
    add("load-203", lambda p: [generated(p, "random", 4, 60000), write(
        os.path.join(p, "B", "ZBIG.TXT"),
        b"T\r\n" + b"".join(b"Q1ZZ big %d\r\n" % i for i in range(20000)))]
        and None)
    return made


def write_sizes(trace):
    """The sizes of the write(2) calls in an strace -f log, per file written
    (a file's writes keep their order, whichever thread makes them). Files
    are known by name; the unfinished database is left out, as no reader
    sees it grow under its hidden name and it is written in larger pieces,
    and so is the console, since a pipe may take a write in parts. A call
    that strace shows in two lines, unfinished and resumed, is joined."""
    sizes = {}
    names = {}
    opening = {}  # by thread: the path of an unfinished openat
    writing = {}  # by thread: the descriptor of an unfinished write
    for line in open(trace, errors="replace"):
        thread = line.split(" ", 1)[0]
        call = re.match(r'\d+ +openat\([^,]+, "([^"]*)"', line)
        if call:
            opening[thread] = call.group(1)
        call = re.match(r"\d+ +write\((\d+),", line)
        if call:
            writing[thread] = int(call.group(1))
        result = re.search(r"\) += (-?\d+)", line)
        if not result or "unfinished" in line:
            continue
        if thread in opening and ("openat" in line):
            name = re.sub(r"\.\d+\.\d+\.new$", ".new",
                          os.path.basename(opening.pop(thread)))
            names[int(result.group(1))] = name
        elif thread in writing and "write" in line:
            fd = writing.pop(thread)
            if fd != 1 and not str(names.get(fd, "")).endswith(".new"):
                sizes.setdefault(names.get(fd, fd), []).append(
                    int(result.group(1)))
    return sizes


def run_build(build, corpus_dir, dirs, options, workdir, trace):
    shutil.copytree(corpus_dir, workdir, copy_function=os.link)
    command = [os.path.join(build, "korvada")] + options + ["-o", "-d65535"]
    log = os.path.join(workdir, "..", os.path.basename(workdir) + ".trace")
    if trace:
        command = ["strace", "-f", "-e", "trace=openat,write", "-o", log] + \
            command
    result = subprocess.run(command + dirs + ["OUT.FUL"], cwd=workdir,
                            stdout=subprocess.PIPE)
    database = os.path.join(workdir, "OUT.FUL")
    data = open(database, "rb").read() if os.path.exists(database) else None
    left = sorted(n for n in os.listdir(workdir) if n not in dirs)
    # The writes' sizes show the buffers flushed at the same points.
    writes = write_sizes(log) if trace else None
    return result.returncode, result.stdout, data, left, writes


def keep_work(build, corpus_dir, dirs, options, workdir):
    shutil.copytree(corpus_dir, workdir, copy_function=os.link)
    tool = os.path.join(build, "bench", "korvada_keep_work_files")
    result = subprocess.run([tool] + options + ["-o", "-d65535"] + dirs +
                            ["OUT.FUL"], cwd=workdir, stdout=subprocess.PIPE)
    files = {}
    for name in WORK_FILES + ("OUT.FUL",):
        path = os.path.join(workdir, name)
        files[name] = open(path, "rb").read() if os.path.exists(path) else None
    return result.returncode, result.stdout, files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--only", action="append")
    parser.add_argument("--strace", action="store_true",
                        help="also compare the sizes of all write calls")
    args = parser.parse_args()
    args.old, args.new = os.path.abspath(args.old), os.path.abspath(args.new)
    base = os.environ.get("TMPDIR") or "/dev/shm"
    scratch = tempfile.mkdtemp(prefix="korvada-compare-", dir=base)
    failures = 0
    try:
        for name, path, dirs in corpora(scratch):
            if args.only and name not in args.only:
                continue
            statuses = []
            databases = []
            for options in ([], ["-s"], ["-q"]):
                label = f"{name} {' '.join(options) or 'default'}"
                results = [run_build(b, path, dirs, options,
                                     os.path.join(scratch, "run", k, label),
                                     args.strace)
                           for k, b in (("old", args.old), ("new", args.new))]
                if results[0] != results[1]:
                    failures += 1
                    parts = ("status", "console", "database", "files left",
                             "write sizes")
                    differ = [p for p, a, b in zip(parts, *results) if a != b]
                    print(f"DIFFERS {label}: {', '.join(differ)}")
                statuses.append(results[1][0])
                databases.append(results[1][2])
                kept = [keep_work(b, path, dirs, options,
                                  os.path.join(scratch, "keep", k, label))
                        for k, b in (("old", args.old), ("new", args.new))]
                if kept[0] != kept[1]:
                    failures += 1
                    differ = [n for n in kept[0][2]
                              if kept[0][2][n] != kept[1][2][n]]
                    print(f"DIFFERS {label} work files: {differ}")
            same = "same" if databases[0] == databases[1] else "DIFFERENT"
            if databases[0] != databases[1]:
                failures += 1
            size = len(databases[0] or b"")
            print(f"{name:<12} status {statuses}, database {size} bytes, "
                  f"fast and slow {same}")
        shutil.rmtree(os.path.join(scratch, "run"), ignore_errors=True)
    finally:
        shutil.rmtree(scratch)
    print("all equal" if failures == 0 else f"{failures} differences")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
