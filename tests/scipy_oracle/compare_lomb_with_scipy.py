#!/usr/bin/python3
"""Checks vesk-resample --method lomb against scipy.signal.lombscargle.

The density is D(f) = 2 delta P(2 pi f), P scipy's lombscargle(t, y, w) with
y = x - mean(x), delta = (t_N - t_1) / (N - 1), at f_k = k / (N delta) for
k = 1 .. while f_k <= min(0.5 Hz, 1 / (2 delta)). It is computed here
directly from that definition and compared:
  - on the public recordings (VESK_DATA_DIR and its formats/), with the
    intervals and beat times from the command's own --report, through the
    command's JSON: the frequencies exactly, the density and the band figures
    to 1e-9 (relative);
  - on made-up unevenly spaced times, through spectrum_dump lomb;
  - on evenly spaced times, where it must equal scipy.signal.periodogram
    (boxcar window, mean removed, density) at the same frequencies, also with
    a mean spacing above 1 s, where the highest frequency is Nyquist's.

Usage: compare_lomb_with_scipy.py VESK_RESAMPLE SPECTRUM_DUMP TESTDATA_DIR
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy
from scipy import signal

import public_data
from spectrum_oracle import UNITS, band_errors, bands_of, relative, run

TOLERANCE = 1e-9
RECORDINGS = [
    # (The CSV files of formats/ hold 4 intervals, too few for a spectrum.)
    "rest_rri.txt",
    "08012805.txt",
    "14121501.hrm",
    "formats/exercise_rri.hrm",
    "formats/noisy_rri.hrm",
    "formats/1003.atr",
]


def frequencies(t):
    n = len(t)
    delta = (t[-1] - t[0]) / (n - 1)
    highest = min(0.5, 1 / (2 * delta))
    if 1 / (2 * delta) <= 0.5:
        # k / (n delta) <= 1 / (2 delta) is k <= n / 2, whatever delta: in
        # whole numbers, as the quotient of the last may round above the bound.
        k = np.arange(1, n // 2 + 1)
        return k / (n * delta), delta
    k = np.arange(1, int(math.floor(highest * n * delta)) + 2)
    f = k / (n * delta)
    return f[f <= highest], delta


def density(t, x):
    f, delta = frequencies(t)
    y = x - np.mean(x)
    return f, 2 * delta * signal.lombscargle(t, y, 2 * np.pi * f)


def dump(tool, t, y):
    text = "\n".join(f"{a!r} {b!r}" for a, b in zip(t, y))
    out = subprocess.run([tool, "lomb"], input=text, capture_output=True, text=True, check=True)
    values = np.array(out.stdout.split(), dtype=float).reshape(-1, 2)
    return values[:, 0], values[:, 1]


class Checks:
    def __init__(self):
        self.failures = 0
        self.worst = {"density": 0.0, "bands": 0.0}

    def compare(self, label, what, error, tolerance=TOLERANCE):
        group = "bands" if what.startswith("band") else "density"
        self.worst[group] = max(self.worst[group], error)
        if not error <= tolerance:
            print(f"{label}: {what} differs from the reference by {error:.3g} (relative)")
            self.failures += 1

    def fail(self, message):
        print(message)
        self.failures += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("dump")
    parser.add_argument("data", help="the public data folder (VESK_DATA_DIR)")
    args = parser.parse_args()
    public_data.require(args.data)
    checks = Checks()
    rng = np.random.default_rng(20260214)

    with tempfile.TemporaryDirectory() as scratch:
        for name in RECORDINGS:
            status, err, _, got, beats = run(
                args.tool, ["--unit", "auto", "--rate", "4", "--method", "lomb",
                            os.path.join(args.data, name)], scratch)
            if status != 0:
                checks.fail(f"{name}: exit {status}: {err.strip()}")
                continue
            per_second = UNITS[got["settings"]["unit"]]
            t, x = beats[:, 0] / per_second, beats[:, 1]
            f, d = density(t, x)
            if got["psd"]["frequency"] != list(f):
                checks.fail(f"{name}: frequencies {len(got['psd']['frequency'])}, the "
                            f"definition's {len(f)}, or not the same numbers")
                continue
            checks.compare(name, "density", relative(got["psd"]["power"], d))
            mismatches, error = band_errors(got["bands"], bands_of(f, d))
            for m in mismatches:
                checks.fail(f"{name}: {m}")
            checks.compare(name, "bands", error)
            s = got["settings"]
            if (s["method"], s["detrend"], s["beats"]) != ("lomb", "constant", len(x)):
                checks.fail(f"{name}: settings {s}")
            checks.compare(name, "mean_spacing", relative([s["mean_spacing"]],
                                                          [(t[-1] - t[0]) / (len(t) - 1)]))

        # Unevenly spaced times of the sort beats have, and a longer series.
        for n, spacing in [(3000, 0.8), (500, 1.1), (10000, 0.6)]:
            t = np.cumsum(spacing + 0.1 * rng.standard_normal(n).clip(-3, 3))
            y = 800 + 40 * np.sin(2 * np.pi * 0.1 * t) + 20 * rng.standard_normal(n)
            label = f"{n} uneven times"
            f, d = density(t, y)
            gf, gd = dump(args.dump, t, y)
            checks.compare(label, "frequencies", relative(gf, f), 0.0)
            checks.compare(label, "density", relative(gd, d))

        # Evenly spaced times: the periodogram's density at the same frequencies.
        for n, spacing in [(1500, 0.8), (800, 1.25), (801, 1.25)]:
            t = np.arange(n) * spacing
            y = 800 + 30 * np.sin(2 * np.pi * 0.23 * t) + 15 * rng.standard_normal(n)
            label = f"{n} even times {spacing} s apart"
            pf, pp = signal.periodogram(y, fs=1 / spacing, window="boxcar", detrend="constant",
                                        scaling="density")
            gf, gd = dump(args.dump, t, y)
            k = len(gf)
            checks.compare(label, "frequencies", relative(gf, pf[1:k + 1]), 1e-12)
            checks.compare(label, "density", relative(gd, pp[1:k + 1]))
            if spacing > 1 and n % 2 == 0 and not math.isclose(gf[-1], 1 / (2 * spacing)):
                checks.fail(f"{label}: ends at {gf[-1]} Hz, not at Nyquist's frequency")

    print(f"scipy {scipy.__version__}: worst relative error: density "
          f"{checks.worst['density']:.3g}, band figures {checks.worst['bands']:.3g}")
    print("agreement with scipy" if not checks.failures else f"{checks.failures} disagreements")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
