#!/usr/bin/python3
"""Times the Python module: `import vesk`, and vesk.hrv on a day.

Generates a 24-hour recording (whole-millisecond R-R intervals, 110107
beats, bench_runs.make_recording) and times, as the medians of --runs
runs each:

  import vesk        in a fresh interpreter each run, the import alone
                     (after the interpreter's own start), against the
                     target of 0.2 s;
  vesk.hrv           every figure of the summary row of the day, in this
                     process, from the intervals as an array and from the
                     Recording vesk.read gives; on all CPUs and pinned to
                     one (taskset -c 0, in a child process);
  vesk.summary       the same as a table of one row;
  vesk-resample      --summary - on the same file, a whole process, for
                     comparison.

NeuroKit2's hrv_time, hrv_frequency, entropy_sample and fractal_dfa on the
same intervals are the reference of the issue: 11.2 s for a day there.
NeuroKit2 is not in Debian and its repository's snapshot (3.5 GB) cannot
be brought onto this machine, so it is not run here; the ratio printed is
against that figure (the target: at least 100 times faster).

Usage: PYTHONPATH=python bench/python_bench.py [--exe build/dev/cli/vesk-resample]
                                               [--runs 15]
Needs the module built (make python), Debian's /usr/bin/python3 with numpy,
and taskset (util-linux).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, PINNED, make_recording

NEUROKIT_DAY_SECONDS = 11.2  # the figure for NeuroKit2 on a day

IMPORT_TIME = r"""
import time
t = time.perf_counter()
import vesk
print(time.perf_counter() - t)
"""

HRV_TIMES = r"""
import statistics, sys, time
import numpy as np
import vesk
path, runs = sys.argv[1], int(sys.argv[2])
rec = vesk.read(path)
rr = np.loadtxt(path)
def median(call):
    call()  # the first run pays for the pages
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        call()
        times.append(time.perf_counter() - t)
    return statistics.median(times)
print(median(lambda: vesk.hrv(rr)), median(lambda: vesk.hrv(rec)),
      median(lambda: vesk.summary([path])), median(lambda: vesk.read(path)))
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "dev", "cli",
                                                      "vesk-resample"))
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    env = dict(os.environ)
    check = subprocess.run([sys.executable, "-c", "import vesk; print(vesk.__file__)"],
                           capture_output=True, text=True, env=env)
    if check.returncode != 0:
        sys.exit("import vesk failed: build it (make python) and run with PYTHONPATH=python\n"
                 + check.stderr)
    print(f"the module: {check.stdout.strip()}")

    imports = []
    for _ in range(args.runs):
        done = subprocess.run([sys.executable, "-c", IMPORT_TIME], capture_output=True,
                              text=True, env=env, check=True)
        imports.append(float(done.stdout))
    med = statistics.median(imports)
    print(f"\nimport vesk: median {med * 1e3:.1f} ms, longest {max(imports) * 1e3:.1f} ms "
          f"({args.runs} fresh interpreters; target under 200 ms: "
          f"{'met' if max(imports) < 0.2 else 'NOT met'})")

    with tempfile.TemporaryDirectory(prefix="vesk-python-bench-") as tmp:
        day = os.path.join(tmp, "day.txt")
        beats = make_recording(day, DAY)
        print(f"\na day: {beats} beats, {DAY} s")
        for label, pin in (("all CPUs", []), ("one CPU (taskset -c 0)", PINNED)):
            done = subprocess.run(pin + [sys.executable, "-c", HRV_TIMES, day, str(args.runs)],
                                  capture_output=True, text=True, env=env, check=True)
            array, recording, table, read = (float(v) for v in done.stdout.split())
            print(f"\n{label}, medians of {args.runs}:")
            print(f"  vesk.hrv(array)        {array * 1e3:8.1f} ms   "
                  f"{NEUROKIT_DAY_SECONDS / array:6.0f} times faster than NeuroKit2's 11.2 s")
            print(f"  vesk.hrv(Recording)    {recording * 1e3:8.1f} ms   "
                  f"{NEUROKIT_DAY_SECONDS / recording:6.0f} times")
            print(f"  vesk.summary([file])   {table * 1e3:8.1f} ms   (reading included)")
            print(f"  vesk.read(file)        {read * 1e3:8.1f} ms")
        if os.access(args.exe, os.X_OK):
            times = []
            for _ in range(args.runs):
                t = time.perf_counter()
                subprocess.run([args.exe, "--unit", "ms", "--rate", "4", "-o", os.devnull,
                                "--summary", os.devnull, day], check=True,
                               stderr=subprocess.DEVNULL)
                times.append(time.perf_counter() - t)
            print(f"\nvesk-resample --summary, a whole process: median "
                  f"{statistics.median(times) * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
