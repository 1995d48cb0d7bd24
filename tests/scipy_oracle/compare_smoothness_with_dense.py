#!/usr/bin/python3
"""Checks the smoothness priors' detrending against the paper's dense formula.

Tarvainen, Ranta-aho and Karjalainen (IEEE Trans. Biomed. Eng. 49 (2002)
172-175) define z_stat = z - (I + lambda^2 D2'D2)^-1 z. Here that is solved
densely with numpy.linalg.solve on the first minutes of real recordings as
vesk-resample resamples them, and the spectrum_dump program's banded O(M)
detrending must agree to 1e-9 of the largest detrended value. Then the
cut-off that vesk-resample writes into the JSON file (cutoff_hz) is checked
for what docs/spectrum.md says it is: a sine at that frequency keeps
1/sqrt(2) of its amplitude through the dense filter, away from the ends of
the series.

Usage: compare_smoothness_with_dense.py VESK_RESAMPLE SPECTRUM_DUMP RECORDINGS_DIR
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

import public_data
from spectrum_oracle import run

TOLERANCE = 1e-9
# (recording, rate, samples taken, lambdas)
# (A few samples are left to the unit tests' closed forms: there z_stat is
# tiny beside z, and the dense form's subtraction loses the digits compared.)
CASES = [
    ("rest_rri.txt", 4, 1200, [500, 100, 10]),
    ("08012805.txt", 2, 900, [500, 1000]),
    ("rest_rri.txt", 1, 300, [500, 50]),
]


def dense(z, lam):
    """z - (I + lam^2 D2'D2)^-1 z with the M x M matrix written out whole.

    D2'D2 is summed row by row of D2 (each row 1, -2, 1), not multiplied out:
    the same matrix, without an M^3 product on a reference BLAS.
    """
    m = len(z)
    a = np.eye(m)
    row = np.array([1.0, -2.0, 1.0])
    for i in range(m - 2):
        a[i:i + 3, i:i + 3] += lam * lam * np.outer(row, row)
    return z - np.linalg.solve(a, z)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("dump")
    parser.add_argument("recordings")
    args = parser.parse_args()
    public_data.require(args.recordings)
    failures, worst = 0, 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for name, rate, samples, lambdas in CASES:
            path = os.path.join(args.recordings, name)
            status, err, series, _, _ = run(args.tool, ["--unit", "ms", "--rate", str(rate), path],
                                            scratch)
            if status != 0:
                print(f"{name}: exit {status}: {err.strip()}")
                failures += 1
                continue
            z = series[:samples]
            for lam in lambdas:
                dump = subprocess.run([args.dump, "smoothness", repr(float(lam))],
                                      input="\n".join(repr(v) for v in z), capture_output=True,
                                      text=True)
                got = np.array(dump.stdout.split(), dtype=float)
                want = dense(z, lam)
                if dump.returncode != 0 or got.shape != want.shape:
                    print(f"{name} {rate} Hz lambda {lam}: spectrum_dump failed or gave "
                          f"{got.shape} values for {want.shape}")
                    failures += 1
                    continue
                error = float(np.max(np.abs(got - want)) / np.max(np.abs(want)))
                worst = max(worst, error)
                if not error <= TOLERANCE:
                    print(f"{name} {rate} Hz {samples} samples lambda {lam}: differs from the "
                          f"dense solve by {error:.3g} of its largest value")
                    failures += 1

        # The cut-off as vesk-resample states it, through the dense filter.
        for lam, rate in [(500, 4), (100, 2), (2000, 4)]:
            status, err, _, got, _ = run(
                args.tool, ["--unit", "ms", "--rate", str(rate), "--detrend", f"smoothness:{lam}",
                            os.path.join(args.recordings, "rest_rri.txt")], scratch)
            if status != 0:
                print(f"cut-off lambda {lam}: exit {status}: {err.strip()}")
                failures += 1
                continue
            fc = got["settings"]["cutoff_hz"]
            m = 1600
            j = np.arange(m)
            kept = dense(np.sin(2 * np.pi * fc * j / rate), lam)
            middle = slice(m // 2 - 200, m // 2 + 200)
            # The amplitude in the middle, by least squares on sine and cosine.
            basis = np.column_stack([np.sin(2 * np.pi * fc * j[middle] / rate),
                                     np.cos(2 * np.pi * fc * j[middle] / rate)])
            coef = np.linalg.lstsq(basis, kept[middle], rcond=None)[0]
            amplitude = float(np.hypot(*coef))
            print(f"lambda {lam} at {rate} Hz: cut-off {fc:.5f} Hz keeps {amplitude:.6f} "
                  f"of a sine's amplitude")
            if abs(amplitude - 1 / np.sqrt(2)) > 1e-3:
                print("  not 1/sqrt(2)")
                failures += 1

    print(f"worst difference from the dense solve: {worst:.3g} of the largest value")
    print("agreement with the dense solve" if not failures else f"{failures} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
