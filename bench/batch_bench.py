#!/usr/bin/python3
"""Times a study in one run of vesk-resample against the loop a Python user would write.

Generates 40 day-long recordings (whole-millisecond R-R intervals, about
110000 beats each, 345598 samples at 4 Hz), a 7-day one and 5000 small
ones (5 minutes, about 380 beats), then runs, interleaved and several times
each, every run writing into an empty folder:

  vesk-resample --unit ms --rate 4 --out-dir OUT day00.txt ... day39.txt
      on all CPUs and pinned to one (taskset -c 0), with the results
      synced to the disk (the default) and with --no-sync;
  python3 loop.py OUT day00.txt ... day39.txt
      numpy and scipy imported once, then for each file numpy.loadtxt,
      scipy.interpolate.CubicSpline with bc_type=((2, 0.0), (1, -1.0)) on
      the same sample grid and numpy.savetxt with "%g", pinned to one CPU
      (and once on all CPUs);
  the 5000 small files, as arguments and through --files-from;
  one day alone and the 7 days alone, on all CPUs.

Each is timed as a whole process (start to exit, wall clock), with peak
resident memory from GNU time in runs of their own. Prints the medians and:
the ratio of the Python loop to vesk-resample on one CPU; the parallel
efficiency, the one-CPU time divided by (the all-CPU time x min(CPUs,
files)); the peak memory on all CPUs; --files-from against arguments; and
the 7 days against 7 times a day. Checks that the outputs of all runs are
the same bytes, and agree with Python's.

Usage: bench/batch_bench.py [--exe build/dev/cli/vesk-resample] [--runs 5]
                            [--python-runs 3] [--baseline OLD_EXE]
--baseline times an earlier vesk-resample on the day alone and the 40 days.
Needs Debian's /usr/bin/python3 with python3-numpy and python3-scipy,
taskset (util-linux) and GNU time.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, PINNED, TIME, digest, make_recording, peak_rss, require_programs

PYTHON_LOOP = r"""
import sys, math, os
import numpy as np
from scipy.interpolate import CubicSpline
out = sys.argv[1]
for path in sys.argv[2:]:
    rr = np.loadtxt(path)
    u, f = 1000, 4
    x = np.cumsum(rr)
    span = x[-1] - x[0]
    m = int(math.trunc(span)) * f // u
    s = np.arange(m) * (span / (m - 1)) + x[0]
    y = CubicSpline(x, rr, bc_type=((2, 0.0), (1, -1.0)))(s)
    y[-1] = rr[-1]
    name = os.path.splitext(os.path.basename(path))[0] + ".resampled.txt"
    np.savetxt(os.path.join(out, name), y, fmt="%g")
"""

FILES = 40
SMALL = 5000


def empty(folder):
    """Makes `folder` an empty folder, so that a run writes new files: replacing
    the files of the run before would time the kernel dropping their pages."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def timed(cmd, stdin=None):
    """Runs cmd; returns its wall time in seconds."""
    start = time.perf_counter()
    done = subprocess.run(cmd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd[:8])} ...\n{done.stderr.decode()[-2000:]}")
    return elapsed



def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "dev", "cli", "vesk-resample"))
    parser.add_argument("--baseline", help="an earlier vesk-resample to time on the day and the 40 days")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--python-runs", type=int, default=3)
    args = parser.parse_args()
    require_programs(args.exe, args.baseline, tools=("taskset", TIME))
    exe = os.path.abspath(args.exe)
    cpus = len(os.sched_getaffinity(0))

    with tempfile.TemporaryDirectory(prefix="vesk-batch-") as tmp:
        days = []
        beats = 0
        for k in range(FILES):
            path = os.path.join(tmp, "in", f"day{k:02d}.txt")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            beats += make_recording(path, DAY, seed=100 + k)
            days.append(path)
        week = os.path.join(tmp, "week.txt")
        make_recording(week, 7 * DAY, seed=7)
        day_samples = week_samples = 0
        small = []
        os.makedirs(os.path.join(tmp, "small"))
        for k in range(SMALL):
            path = os.path.join(tmp, "small", f"s{k:04d}.txt")
            make_recording(path, 300, seed=10000 + k)
            small.append(path)
        small_list = os.path.join(tmp, "small.list")
        with open(small_list, "w") as f:
            f.write("".join(p + "\n" for p in small))
        loop = os.path.join(tmp, "loop.py")
        with open(loop, "w") as f:
            f.write(PYTHON_LOOP)
        out = os.path.join(tmp, "out")

        def vesk(program, inputs, pin=False, extra=()):
            return (PINNED if pin else []) + [program, "--unit", "ms", "--rate", "4", *extra,
                                              "--out-dir", empty(out), *inputs]

        sync_variants = (("", ()), (", --no-sync", ("--no-sync",)))
        cases = {}
        for suffix, extra in sync_variants:
            cases["40 days, all CPUs" + suffix] = lambda extra=extra: vesk(exe, days, extra=extra)
            cases["40 days, one CPU" + suffix] = lambda extra=extra: vesk(exe, days, pin=True, extra=extra)
        cases["5000 small files as arguments, --no-sync"] = lambda: vesk(exe, small, extra=["--no-sync"])
        cases["5000 small files, --files-from, --no-sync"] = lambda: vesk(
            exe, [], extra=["--no-sync", "--files-from", small_list])
        for suffix, extra in sync_variants:
            cases["1 day alone, all CPUs" + suffix] = lambda extra=extra: vesk(exe, days[:1], extra=extra)
            cases["7 days alone, all CPUs" + suffix] = lambda extra=extra: vesk(exe, [week], extra=extra)
        if args.baseline:
            base = os.path.abspath(args.baseline)
            help_text = subprocess.run([base, "--help"], capture_output=True, text=True).stdout
            variants = sync_variants if "--no-sync" in help_text else sync_variants[:1]
            for suffix, extra in variants:
                cases["baseline: 40 days, all CPUs" + suffix] = lambda extra=extra: vesk(base, days, extra=extra)
                cases["baseline: 40 days, one CPU" + suffix] = lambda extra=extra: vesk(
                    base, days, pin=True, extra=extra)
                cases["baseline: 1 day alone, all CPUs" + suffix] = lambda extra=extra: vesk(
                    base, days[:1], extra=extra)
        times = {name: [] for name in cases}
        python = {"python loop, one CPU": [], "python loop, all CPUs": []}
        digests = {}  # the outputs of each set of inputs, over every run and way of running
        for run in range(args.runs):  # interleaved, so that all see the same machine
            for name, command in cases.items():
                times[name].append(timed(command()))
                if name.startswith(("40 days", "5000")):
                    digests.setdefault(name.split()[0], set()).add(digest(out))
            if run < args.python_runs:
                python["python loop, one CPU"].append(timed(PINNED + [sys.executable, loop, empty(out), *days]))
                if run == 0:
                    python["python loop, all CPUs"].append(timed([sys.executable, loop, empty(out), *days]))
                    py_out = os.path.join(out, "day00.resampled.txt")
                    with open(py_out) as f:
                        py_lines = f.read().split("\n")[:-1]

        peaks = {
            "40 days, all CPUs": max(peak_rss(vesk(exe, days), tmp) for _ in range(3)),
            "40 days, one CPU": max(peak_rss(vesk(exe, days, pin=True), tmp) for _ in range(3)),
            "1 day alone, all CPUs": max(peak_rss(vesk(exe, days[:1]), tmp) for _ in range(3)),
            "7 days alone, all CPUs": max(peak_rss(vesk(exe, [week]), tmp) for _ in range(3)),
        }
        timed(vesk(exe, [week]))
        with open(os.path.join(out, "week.resampled.txt"), "rb") as f:
            week_samples = f.read().count(b"\r\n")
        timed(vesk(exe, days[:1]))
        with open(os.path.join(out, "day00.resampled.txt"), "rb") as f:
            vesk_lines = f.read().split(b"\r\n")[:-1]
        day_samples = len(vesk_lines)
        if len(vesk_lines) != len(py_lines):
            sys.exit(f"outputs differ in length: {len(vesk_lines)} vs {len(py_lines)}")
        worst = max(abs(float(a) - float(b)) / abs(float(b)) for a, b in zip(vesk_lines, py_lines))
        for inputs, seen in digests.items():
            if len(seen) != 1:
                sys.exit(f"the {inputs} inputs gave {len(seen)} different outputs across runs")

        med = statistics.median
        print(f"{FILES} generated day-long recordings ({beats} beats), a 7-day one, {SMALL} of 5 minutes; "
              f"{cpus} CPUs; {args.runs} runs each ({args.python_runs} of the Python loop), interleaved")
        print(f"\n{'':44}{'median':>10}{'best':>10}")
        for name, series in list(times.items()) + list(python.items()):
            if series:
                print(f"{name:44}{med(series) * 1e3:>8.1f}ms{min(series) * 1e3:>8.1f}ms")
        print()
        for name, peak in peaks.items():
            print(f"peak RSS, {name:34}{peak / 1e6:>8.1f}MB")
        print()
        py_one = med(python["python loop, one CPU"])
        for sync, suffix in (("synced", ""), ("--no-sync", ", --no-sync")):
            one_cpu = med(times["40 days, one CPU" + suffix])
            all_cpu = med(times["40 days, all CPUs" + suffix])
            print(f"{sync:10} one CPU: {py_one / one_cpu:5.1f}x the Python loop; "
                  f"parallel efficiency {one_cpu / (all_cpu * min(cpus, FILES)):.2f} "
                  f"({one_cpu * 1e3:.0f} ms / ({all_cpu * 1e3:.1f} ms x {min(cpus, FILES)}))")
        args_time = med(times["5000 small files as arguments, --no-sync"])
        list_time = med(times["5000 small files, --files-from, --no-sync"])
        print(f"5000 small files: --files-from {list_time / args_time:.2f}x the time as arguments")
        for suffix, _ in sync_variants:
            day_alone = med(times["1 day alone, all CPUs" + suffix])
            week_alone = med(times["7 days alone, all CPUs" + suffix])
            print(f"alone{suffix or ', synced'}: 1 day {day_alone * 1e3:.1f}ms ({day_alone / day_samples * 1e9:.0f} ns a sample), "
                  f"7 days {week_alone * 1e3:.1f}ms ({week_alone / week_samples * 1e9:.0f} ns a sample)")
        if args.baseline:
            for suffix, _ in sync_variants:
                key = "baseline: 1 day alone, all CPUs" + suffix
                if key in times:
                    print(f"baseline{suffix or ', synced'}: 1 day alone {med(times[key]) * 1e3:.1f}ms, 40 days "
                          f"{med(times['baseline: 40 days, all CPUs' + suffix]) * 1e3:.1f}ms on all CPUs, "
                          f"{med(times['baseline: 40 days, one CPU' + suffix]) * 1e3:.1f}ms on one")
        print(f"identical outputs in every run of the 40 days and of the 5000 files; largest relative difference "
              f"from Python's (6 digits): {worst:.2e}")


if __name__ == "__main__":
    main()
