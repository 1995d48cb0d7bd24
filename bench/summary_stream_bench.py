#!/usr/bin/python3
"""Times the summary table as it is streamed, and measures its memory.

Two runs, each timed as a whole process (wall clock, median of --runs) with
its peak resident memory from GNU time in a run of its own:

  one long gap: 400 beats around 800 ms with one interval of 99 900 000 s
      between them, --rate 1 -o /dev/null --summary T --epochs 10: about
      ten million rows of one recording, nearly all of empty epochs, which
      the table must not hold in memory;
  a study: 40 generated day-long recordings, --summary T --epochs 300
      --out-dir OUT, on all CPUs, whose rows come from jobs finishing out of
      order; its table must be the bytes of --jobs 1.

--baseline OLD_EXE runs the same with an earlier vesk-resample and checks
that both tables are the same bytes (the earlier build held every row in
memory until the end: about 830 bytes a row).

Usage: bench/summary_stream_bench.py [--exe build/dev/cli/vesk-resample]
                                     [--runs 3] [--baseline OLD_EXE]
Needs Debian's /usr/bin/python3 and GNU time.
"""

import argparse
import hashlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, make_recording, peak_rss

FILES = 40


def gap_recording(path):
    """400 beats around 800 ms, the 201st an interval of 99 900 000 s, which
    puts 99.9 million samples at 1 Hz (below the limit of 100 million) and
    about ten million 10-second epochs between the two halves."""
    rng = random.Random(1)
    values = [800 + rng.randint(-40, 40) for _ in range(400)]
    values[200] = 9.99e10
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(f"{v:g}" if isinstance(v, float) else str(v) for v in values) + "\n")


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd[:8])} ...\n"
                 f"{done.stderr.decode()[-2000:]}")
    return elapsed


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def measure(name, cmd, table, runs, tmp, rows):
    times = [timed(cmd) for _ in range(runs)]
    peak = peak_rss(cmd, tmp)
    print(f"{name:<44} {statistics.median(times) * 1000:9.0f} ms  {peak / 1e6:9.1f} MB"
          f"  {rows(table)} rows")
    return digest(table)


def count_rows(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f) - 1  # the header


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default="build/dev/cli/vesk-resample")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    exes = [("", os.path.abspath(args.exe))]
    if args.baseline:
        exes.append((" (baseline)", os.path.abspath(args.baseline)))

    tmp = tempfile.mkdtemp(prefix="vesk-summary-bench-")
    try:
        gap = os.path.join(tmp, "gap.txt")
        gap_recording(gap)
        days = []
        for k in range(FILES):
            days.append(os.path.join(tmp, f"day{k:02d}.txt"))
            make_recording(days[-1], DAY, seed=k + 1)
        print(f"one recording of one long gap (about 10 million 10-s epochs); {FILES} "
              f"day-long recordings; {os.cpu_count()} CPUs; median of {args.runs} runs\n")
        print(f"{'':<44} {'time':>12} {'peak RSS':>12}")
        tables = {}
        for label, exe in exes:
            table = os.path.join(tmp, "gap.csv")
            tables.setdefault("gap", set()).add(measure(
                "one long gap, --epochs 10" + label,
                [exe, "--unit", "ms", "--rate", "1", "-o", os.devnull, "--summary", table,
                 "--epochs", "10", gap], table, args.runs, tmp, count_rows))
            os.remove(table)
            out = os.path.join(tmp, "out")
            for jobs in (None, "1"):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                table = os.path.join(tmp, "study.csv")
                cmd = [exe, "--unit", "ms", "--rate", "4", "--out-dir", out, "--summary", table,
                       "--epochs", "300", "--no-sync"]
                if jobs:
                    cmd += ["--jobs", jobs]
                tables.setdefault("study", set()).add(measure(
                    f"40 days, --epochs 300, {'one worker' if jobs else 'all CPUs'}" + label,
                    cmd + days, table, args.runs, tmp, count_rows))
        for name, digests in tables.items():
            if len(digests) != 1:
                sys.exit(f"the tables of {name} differ between the runs")
        print("\nidentical tables in every run" + (" and build" if args.baseline else ""))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
