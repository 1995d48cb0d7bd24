#!/usr/bin/python3
"""Times vesk-resample against the pipeline a Python user would write.

Generates a 24-hour recording (whole-millisecond R-R intervals, about
110000 beats, 345598 samples at 4 Hz) and a 7-day one (about 770000 beats),
then runs, interleaved and several times each:

  vesk-resample --unit ms --rate 4 -o OUT recording.txt
  python3: numpy.loadtxt, scipy.interpolate.CubicSpline with
           bc_type=((2, 0.0), (1, -1.0)) on the same sample grid,
           numpy.savetxt with "%g"

each on all CPUs and pinned to one (taskset -c 0). Both are timed as whole
processes (start to exit, wall clock), and their peak resident memory is
taken from the kernel's account of the child. Prints the ratios of the
medians on all CPUs and on one, the 7-day figures, and vesk-resample's peak
memory as bytes per output sample: the peak of the run minus the peak of
`vesk-resample --help`, divided by the samples written. Checks that both
outputs agree.

With --baseline EXE, an earlier vesk-resample is timed in the same runs, and
its output is compared byte for byte with that of --exe on both recordings
at several digit counts and rates.

Usage: bench/compare_python.py [--exe build/dev/cli/vesk-resample] [--runs 7]
                               [--baseline OLD_EXE]
Needs Debian's /usr/bin/python3 with python3-numpy and python3-scipy, and
taskset (util-linux).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, PINNED, make_recording, peak_rss, require_programs

PYTHON_PIPELINE = r"""
import sys, time, math
t0 = time.perf_counter()
import numpy as np
from scipy.interpolate import CubicSpline
t1 = time.perf_counter()
rr = np.loadtxt(sys.argv[1])
u, f = 1000, 4
x = np.cumsum(rr)
span = x[-1] - x[0]
m = int(math.trunc(span)) * f // u
s = np.arange(m) * (span / (m - 1)) + x[0]
y = CubicSpline(x, rr, bc_type=((2, 0.0), (1, -1.0)))(s)
y[-1] = rr[-1]
np.savetxt(sys.argv[2], y, fmt="%g")
t2 = time.perf_counter()
print(f"{t1 - t0:.6f} {t2 - t1:.6f}")
"""



def fresh(path):
    """Removes path if it is there, so that the next run writes a new file.

    Rewriting the file of the run before would time the kernel dropping its
    pages first, and waiting for those still being written back to disk."""
    try:
        os.remove(path)
    except FileNotFoundError:
        pass
    return path


def timed(cmd):
    """Runs cmd; returns (wall seconds, stdout)."""
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{done.stderr}")
    return elapsed, done.stdout


def samples_in(path):
    with open(path, "rb") as f:
        return f.read().count(b"\r\n")


class Series:
    """Wall times and peak memory of one command over the runs."""

    def __init__(self):
        self.times, self.peaks = [], []

    def median(self):
        return statistics.median(self.times)

    def row(self, label):
        med, best = self.median() * 1e3, min(self.times) * 1e3
        peak = max(self.peaks) / 1e6
        return f"{label:40}{med:>8.1f}ms{best:>8.1f}ms{peak:>9.1f}MB"


def header(title):
    print(f"\n{title}")
    print(f"{'':40}{'median':>10}{'best':>10}{'peak RSS':>11}")


def compare_bytes(exe, baseline, recordings, tmp):
    """Compares the outputs of exe and baseline; returns the cases that differ."""
    cases = [(6, 4)] + [(d, 4) for d in (1, 2, 3, 5, 8, 10, 12, 14, 15, 16, 17)]
    cases += [(6, r) for r in (1, 2, 3, 7, 10, 32)] + [(17, 1), (15, 10), (10, 25)]
    differ, compared = [], 0
    for name, rec in recordings:
        for digits, rate in cases:
            outs = []
            for tag, program in (("new", exe), ("old", baseline)):
                out = os.path.join(tmp, f"cmp-{tag}.txt")
                timed([program, "--unit", "ms", "--rate", str(rate), "--digits", str(digits), "-o", fresh(out), rec])
                with open(out, "rb") as f:
                    outs.append(f.read())
            compared += 1
            if outs[0] != outs[1]:
                differ.append(f"{name} --digits {digits} --rate {rate}")
    return compared, differ


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "dev", "cli", "vesk-resample"))
    parser.add_argument("--baseline", help="an earlier vesk-resample to time and compare byte for byte")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    require_programs(args.exe, args.baseline)

    with tempfile.TemporaryDirectory(prefix="vesk-compare-") as tmp:
        day = os.path.join(tmp, "day.txt")
        week = os.path.join(tmp, "week.txt")
        day_beats = make_recording(day, DAY)
        week_beats = make_recording(week, 7 * DAY, seed=7)
        out_vesk = os.path.join(tmp, "vesk.txt")
        out_py = os.path.join(tmp, "python.txt")
        script = os.path.join(tmp, "pipeline.py")
        with open(script, "w") as f:
            f.write(PYTHON_PIPELINE)

        programs = [("vesk-resample", args.exe)]
        if args.baseline:
            programs.append(("baseline", args.baseline))

        def vesk(exe, rec, pin):
            return (PINNED if pin else []) + [exe, "--unit", "ms", "--rate", "4", "-o", fresh(out_vesk), rec]

        runs = {}  # (label, recording, pinned) -> Series
        py_inner, py_imports = [], []
        for run in range(args.runs):  # interleaved, so all see the same machine state
            # The programs in turn first: the run after the Python script's
            # (which frees 80 MB) is a little slower.
            order = programs if run % 2 == 0 else programs[::-1]
            for pin in (False, True):
                for rec_name, rec in (("day", day), ("week", week)):
                    for label, exe in order:
                        t, _ = timed(vesk(exe, rec, pin))
                        runs.setdefault((label, rec_name, pin), Series()).times.append(t)
                t, out = timed((PINNED if pin else []) + [sys.executable, script, day, fresh(out_py)])
                runs.setdefault(("python", "day", pin), Series()).times.append(t)
                if not pin:
                    imports, inner = map(float, out.split())
                    py_imports.append(imports)
                    py_inner.append(inner)

        # Peak memory in runs of their own, as GNU time adds to the wall time.
        help_peak = {}
        for label, exe in programs:
            help_peak[label] = min(peak_rss([exe, "--help"], tmp) for _ in range(3))
            for pin in (False, True):
                for rec_name, rec in (("day", day), ("week", week)):
                    runs[(label, rec_name, pin)].peaks = [peak_rss(vesk(exe, rec, pin), tmp) for _ in range(3)]
        for pin in (False, True):
            runs[("python", "day", pin)].peaks = [
                peak_rss((PINNED if pin else []) + [sys.executable, script, day, fresh(out_py)], tmp)]

        timed(vesk(args.exe, day, False))
        with open(out_vesk, "rb") as f:
            vesk_lines = f.read().split(b"\r\n")[:-1]
        with open(out_py) as f:
            py_lines = f.read().split("\n")[:-1]
        if len(vesk_lines) != len(py_lines):
            sys.exit(f"outputs differ in length: {len(vesk_lines)} vs {len(py_lines)}")
        worst = max(abs(float(a) - float(b)) / abs(float(b)) for a, b in zip(vesk_lines, py_lines))
        day_samples = len(vesk_lines)
        timed(vesk(args.exe, week, False))
        week_samples = samples_in(out_vesk)

        med = statistics.median
        cpus = len(os.sched_getaffinity(0))
        print(f"24 h: {day_beats} beats, {day_samples} samples at 4 Hz; "
              f"7 days: {week_beats} beats, {week_samples} samples; {args.runs} runs each; {cpus} CPUs")
        for pin in (False, True):
            header("pinned to one CPU (taskset -c 0)" if pin else f"all {cpus} CPUs")
            for label, _ in programs:
                print(runs[(label, "day", pin)].row(f"{label}, 24 h"))
            print(runs[("python", "day", pin)].row("python, 24 h"))
            for label, _ in programs:
                print(runs[(label, "week", pin)].row(f"{label}, 7 days"))
        if py_inner:
            print(f"python, 24 h, all CPUs: imports {med(py_imports) * 1e3:.1f}ms, "
                  f"load..save {med(py_inner) * 1e3:.1f}ms (medians)")

        print()
        for label, _ in programs:
            for pin in (False, True):
                where = "pinned  " if pin else "all CPUs"
                ratio = runs[("python", "day", pin)].median() / runs[(label, "day", pin)].median()
                print(f"ratio python/{label}, 24 h, {where}: {ratio:6.1f}x")
        print()
        for label, _ in programs:
            print(f"{label} --help peak RSS: {help_peak[label] / 1e6:.1f}MB")
            for rec_name, samples in (("day", day_samples), ("week", week_samples)):
                for pin in (False, True):
                    series = runs[(label, rec_name, pin)]
                    extra = max(series.peaks) - help_peak[label]
                    per_ns = series.median() / samples * 1e9
                    print(f"  {'24 h  ' if rec_name == 'day' else '7 days'} "
                          f"{'pinned  ' if pin else 'all CPUs'}: {extra / samples:5.1f} bytes per sample "
                          f"(largest peak), {per_ns:5.1f} ns per sample (median)")
        print(f"\nlargest relative difference from python's output (6 digits): {worst:.2e}")

        if args.baseline:
            compared, differ = compare_bytes(args.exe, args.baseline, (("24 h", day), ("7 days", week)), tmp)
            if differ:
                print(f"byte comparison with the baseline: {len(differ)} of {compared} outputs differ:")
                for case in differ:
                    print(f"  {case}")
                sys.exit(1)
            print(f"byte comparison with the baseline: all {compared} outputs identical "
                  f"(digits 1..17, rates 1..32 Hz, both recordings)")


if __name__ == "__main__":
    main()
