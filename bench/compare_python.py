#!/usr/bin/python3
"""Times vesk-resample against the pipeline a Python user would write.

Generates a 24-hour recording (whole-millisecond R-R intervals, about
110000 beats), then runs, side by side and several times each:

  vesk-resample --unit ms --rate 4 -o OUT recording.txt
  python3: numpy.loadtxt, scipy.interpolate.CubicSpline with
           bc_type=((2, 0.0), (1, -1.0)) on the same sample grid,
           numpy.savetxt with "%g"

Both are timed as whole processes (start to exit, wall clock); the Python
figure inside the process (load to save, without interpreter start and
imports) is printed as well. Prints the ratio of the medians and checks that
both outputs agree.

Usage: bench/compare_python.py [--exe build/dev/cli/vesk-resample] [--runs 7]
Needs Debian's /usr/bin/python3 with python3-numpy and python3-scipy.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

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


def make_recording(path, seconds=86400, seed=1):
    rng = random.Random(seed)
    total, beats = 0, []
    while total < seconds * 1000:
        ms = max(350, int(785 + rng.gauss(0, 45)))
        beats.append(ms)
        total += ms
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(map(str, beats)) + "\n")
    return len(beats)


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{done.stderr}")
    return elapsed, done.stdout


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "dev", "cli", "vesk-resample"))
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    if not os.access(args.exe, os.X_OK):
        sys.exit(f"{args.exe}: not found; build first (make build) or pass --exe")

    with tempfile.TemporaryDirectory(prefix="vesk-compare-") as tmp:
        rec = os.path.join(tmp, "recording.txt")
        beats = make_recording(rec)
        out_vesk = os.path.join(tmp, "vesk.txt")
        out_py = os.path.join(tmp, "python.txt")
        script = os.path.join(tmp, "pipeline.py")
        with open(script, "w") as f:
            f.write(PYTHON_PIPELINE)

        vesk_times, py_times, py_inner, py_imports = [], [], [], []
        for _ in range(args.runs):  # interleaved, so both see the same machine state
            t, _ = timed([args.exe, "--unit", "ms", "--rate", "4", "-o", out_vesk, rec])
            vesk_times.append(t)
            t, out = timed([sys.executable, script, rec, out_py])
            py_times.append(t)
            imports, inner = map(float, out.split())
            py_imports.append(imports)
            py_inner.append(inner)

        with open(out_vesk, "rb") as f:
            vesk_lines = f.read().split(b"\r\n")[:-1]
        with open(out_py) as f:
            py_lines = f.read().split("\n")[:-1]
        if len(vesk_lines) != len(py_lines):
            sys.exit(f"outputs differ in length: {len(vesk_lines)} vs {len(py_lines)}")
        worst = max(abs(float(a) - float(b)) / abs(float(b)) for a, b in zip(vesk_lines, py_lines))

        med = statistics.median
        print(f"recording: {beats} beats (24 h, ms), {len(vesk_lines)} samples at 4 Hz, {args.runs} runs each")
        print(f"{'':34}{'median':>10}{'best':>10}")
        print(f"{'vesk-resample (whole process)':34}{med(vesk_times) * 1e3:>8.1f}ms{min(vesk_times) * 1e3:>8.1f}ms")
        print(f"{'python (whole process)':34}{med(py_times) * 1e3:>8.1f}ms{min(py_times) * 1e3:>8.1f}ms")
        print(f"{'  of which imports':34}{med(py_imports) * 1e3:>8.1f}ms{min(py_imports) * 1e3:>8.1f}ms")
        print(f"{'  of which load..save':34}{med(py_inner) * 1e3:>8.1f}ms{min(py_inner) * 1e3:>8.1f}ms")
        print(f"ratio, whole process (median):        {med(py_times) / med(vesk_times):.1f}x")
        print(f"ratio, python load..save only:        {med(py_inner) / med(vesk_times):.1f}x")
        print(f"largest relative difference of the outputs (6 digits): {worst:.2e}")


if __name__ == "__main__":
    main()
