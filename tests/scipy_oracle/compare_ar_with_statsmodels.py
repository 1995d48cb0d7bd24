#!/usr/bin/python3
"""Checks vesk-resample --method ar against statsmodels' burg.

vesk-resample writes the resampled series with 17 digits and, in its JSON
file, the AR coefficients a_1 .. a_P, the noise variance sigma^2 and the
density. Here the same beats are fitted with natural ends, as the figures are
(spectrum_oracle.natural_series, on the written result's grid), that series
is detrended whole (scipy.signal.detrend, or
the smoothness priors by LAPACK's banded solver) and given to
statsmodels.regression.linear_model.burg(x, P, demean=False), which returns
rho with x[t] = sum rho_k x[t-k] + e[t] and its sigma^2:
  - a_k = -rho_k to 1e-9 of the largest |rho_k|, sigma^2 to 1e-9 (relative);
  - the density is 2 sigma^2 dt / |1 + sum a_k exp(-i 2 pi f k dt)|^2 (not
    doubled at 0 and rate/2) on f_j = j rate / 4096, j = 0 .. 2048, computed
    here with numpy from statsmodels' rho, to 1e-9;
  - the band figures from that density, to 1e-9.
With no detrending at all the series keeps its mean, its first reflection
coefficient is within 1e-5 of 1, and statsmodels' recursion for the
denominators, d_{m+1} = (1 - k_m^2) d_m - ..., loses digits: it differs from
a Burg in long double arithmetic by about 6e-8 where the direct sums of
vesk-resample differ by 6e-13. That case is compared to 1e-6.

Usage: compare_ar_with_statsmodels.py VESK_RESAMPLE TESTDATA_DIR
"""

import argparse
import os
import sys
import tempfile

import numpy as np
import statsmodels
from statsmodels.regression.linear_model import burg

import public_data
from spectrum_oracle import band_errors, bands_of, detrend, relative, run

TOLERANCE = 1e-9
POINTS = 2049
# (recording, rate, order, detrend)
CASES = [
    ("rest_rri.txt", 4, 16, "linear"),  # the defaults
    ("rest_rri.txt", 4, 16, "smoothness"),
    ("rest_rri.txt", 2, 8, "constant"),
    ("08012805.txt", 4, 16, "smoothness:1000"),
    ("08012805.txt", 1, 30, "linear"),
    ("14121501.hrm", 4, 16, "linear"),
    ("formats/exercise_rri.hrm", 4, 24, "smoothness"),
    ("formats/1003.atr", 4, 16, "constant"),
    ("rest_rri.txt", 4, 16, "none"),
]


def density(rho, sigma2, rate):
    f = np.arange(POINTS) * rate / (2 * (POINTS - 1))
    k = np.arange(1, len(rho) + 1)
    a = -np.asarray(rho)
    response = 1 + np.exp(-2j * np.pi * np.outer(f, k) / rate) @ a
    p = 2 * sigma2 / rate / np.abs(response) ** 2
    p[0] /= 2
    p[-1] /= 2
    return f, p


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("data", help="the public data folder (VESK_DATA_DIR)")
    args = parser.parse_args()
    public_data.require(args.data)
    failures = 0
    worst = {"coefficients": 0.0, "variance": 0.0, "density": 0.0, "bands": 0.0}

    with tempfile.TemporaryDirectory() as scratch:
        for name, rate, order, trend in CASES:
            label = f"{name} {rate} Hz order {order} {trend}"
            status, err, x, got, _ = run(
                args.tool, ["--unit", "auto", "--rate", str(rate), "--method", "ar", "--order",
                            str(order), "--detrend", trend, os.path.join(args.data, name)],
                scratch)
            if status != 0:
                print(f"{label}: exit {status}: {err.strip()}")
                failures += 1
                continue
            rho, sigma2 = burg(detrend(x, trend), order, demean=False)
            f, p = density(rho, sigma2, rate)
            tolerance = 1e-6 if trend == "none" else TOLERANCE
            a = np.array(got["ar"]["coefficients"])
            errors = {
                "coefficients": float(np.max(np.abs(a + rho)) / np.max(np.abs(rho)))
                if a.shape == rho.shape else np.inf,
                "variance": relative([got["ar"]["variance"]], [sigma2]),
                "density": relative(got["psd"]["power"], p),
            }
            if relative(got["psd"]["frequency"], f) > 1e-15:
                print(f"{label}: frequencies not j * rate / {2 * (POINTS - 1)}")
                failures += 1
            mismatches, errors["bands"] = band_errors(got["bands"], bands_of(f, p))
            for m in mismatches:
                print(f"{label}: {m}")
                failures += 1
            for what, error in errors.items():
                worst[what] = max(worst[what], error if trend != "none" else 0.0)
                if not error <= tolerance:
                    print(f"{label}: {what} differs from statsmodels by {error:.3g}")
                    failures += 1
            s = got["settings"]
            want = {"method": "ar", "order": order, "detrend": trend.split(":")[0],
                    "rate": rate, "samples": len(x), "points": POINTS, "spline_ends": "natural"}
            if {key: s.get(key) for key in want} != want:
                print(f"{label}: settings {s}")
                failures += 1

    print(f"statsmodels {statsmodels.__version__}: worst relative error (detrended series): " +
          ", ".join(f"{k} {v:.3g}" for k, v in worst.items()))
    print("agreement with statsmodels" if not failures else f"{failures} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
