#!/usr/bin/python3
"""Times the HRV figures of a day as the command computes them, on one core.

Generates a 24-hour recording (whole-millisecond R-R intervals, about
110000 beats, 345598 samples at 4 Hz), then runs, interleaved and several
times each, pinned to one CPU (taskset -c 0), every run writing new files:

  vesk-resample --unit ms --rate 4 --no-sync -o OUT day.txt
      the resampling alone;
  the same with --summary SUMMARY.csv
      every summary figure of the whole day (time domain, the bands,
      Poincare, sample entropy, DFA) besides the resampling;
  the same with --summary SUMMARY.csv --epochs 300
      a row per 5-minute epoch instead.

Each is timed as a whole process (start to exit, wall clock). Prints the
medians and the ratio of each summary run to the resampling alone: the
cost of the figures as a user meets it, process start and the result's
writing included.

With --baseline EXE, an earlier vesk-resample is timed in the same runs,
and its result and tables are compared byte for byte with those of --exe.

Usage: bench/summary_bench.py [--exe build/dev/cli/vesk-resample] [--runs 9]
                              [--baseline OLD_EXE]
Needs taskset (util-linux).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, PINNED, make_recording

MODES = (
    ("resampling alone", []),
    ("--summary", ["--summary", "SUMMARY"]),
    ("--summary --epochs 300", ["--summary", "SUMMARY", "--epochs", "300"]),
)


def fresh(path):
    """Removes path if it is there, so that the run writes a new file."""
    try:
        os.remove(path)
    except FileNotFoundError:
        pass
    return path


def run(exe, day, out, summary, extra):
    cmd = PINNED + [exe, "--unit", "ms", "--rate", "4", "--no-sync", "-o", fresh(out)]
    cmd += [fresh(summary) if a == "SUMMARY" else a for a in extra] + [day]
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{done.stderr.decode()[-2000:]}")
    return elapsed


def contents(*paths):
    out = []
    for path in paths:
        with open(path, "rb") as f:
            out.append(f.read())
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default="build/dev/cli/vesk-resample")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--baseline")
    args = parser.parse_args()

    programs = [("vesk-resample", args.exe)]
    if args.baseline:
        programs.append(("baseline", args.baseline))

    with tempfile.TemporaryDirectory(prefix="vesk-summary-") as tmp:
        day = os.path.join(tmp, "day.txt")
        beats = make_recording(day, DAY)
        out = os.path.join(tmp, "out.txt")
        summary = os.path.join(tmp, "summary.csv")

        times = {}  # (label, mode) -> wall times
        for turn in range(args.runs):  # interleaved, so that all see the same machine
            order = programs if turn % 2 == 0 else programs[::-1]  # neither always first
            for mode, extra in MODES:
                for label, exe in order:
                    t = run(exe, day, out, summary, extra)
                    times.setdefault((label, mode), []).append(t)

        print(f"24 h: {beats} beats, 345598 samples at 4 Hz; {args.runs} runs each, "
              f"pinned to one CPU (taskset -c 0), --no-sync")
        print(f"{'':48}{'median':>10}{'best':>10}{'ratio':>8}")
        med = statistics.median
        for label, _ in programs:
            alone = med(times[(label, MODES[0][0])])
            for mode, _ in MODES:
                series = times[(label, mode)]
                ratio = med(series) / alone
                print(f"{label + ', ' + mode:48}{med(series) * 1e3:>8.1f}ms"
                      f"{min(series) * 1e3:>8.1f}ms{ratio:>7.2f}x")

        if args.baseline:
            differ = []
            for mode, extra in MODES[1:]:
                got = []
                for _, exe in programs:
                    run(exe, day, out, summary, extra)
                    got.append(contents(out, summary))
                if got[0] != got[1]:
                    differ.append(mode)
            if differ:
                print(f"byte comparison with the baseline: differ with {', '.join(differ)}")
                sys.exit(1)
            print("byte comparison with the baseline: the result and both tables identical")


if __name__ == "__main__":
    main()
