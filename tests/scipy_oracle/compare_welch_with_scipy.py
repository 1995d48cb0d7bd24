#!/usr/bin/python3
"""Checks vesk-resample --spectrum against scipy.signal.welch, which nobody here wrote.

For real recordings and seeded random series, in several units, rates and
Welch settings, vesk-resample writes the resampled series with 17 digits and
its spectrum as JSON. The series the spectrum is of is the same beats fitted
with natural ends (spectrum_oracle.natural_series, scipy's CubicSpline on the
written result's grid); scipy.signal.welch (scaling="density") is run here on
it with the same settings; the frequencies, the density and the
band figures (trapezoidal integral over the bins lo <= f < hi, peaks, LF/HF,
normalised units) must agree to a relative error of 1e-9 in every value; only
densities below 1e-12 of the peak, rounding noise, are compared relative to
that level instead of to themselves. With smoothness priors the series is
detrended whole here (spectrum_oracle.smoothness_detrend, LAPACK's banded
Cholesky) and scipy's segments are then used as they are (detrend=False).

Usage: compare_welch_with_scipy.py PATH_TO_VESK_RESAMPLE RECORDINGS_DIR [--seed S]
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy
from scipy import signal

import public_data
from spectrum_oracle import band_errors, bands_of, natural_series, relative, smoothness_detrend

TOLERANCE = 1e-9
# A bin that is zero in exact arithmetic (the zero-frequency bin of a
# detrended segment under the boxcar) holds rounding noise, about 1e-27 of the
# peak, in both programs; relative to itself it may differ by 100 %. Such bins
# are compared relative to this fraction of the peak instead.
NOISE = 1e-12
UNITS = {"s": 1.0, "cs": 100.0, "ms": 1000.0}

# (segment seconds, overlap, window, detrend, rate)
SETTINGS = [
    (256, 0.5, "hann", "linear", 4),  # the defaults, given explicitly
    (256, 0.5, "hann", "constant", 4),
    (300, 0.75, "hamming", "none", 2),
    (120, 0.0, "boxcar", "linear", 1),
    (100.1, 0.3, "hann", "constant", 4),  # 400 samples, floor(0.3 * 400) overlap
    (63.25, 0.5, "hamming", "linear", 4),  # an odd segment: 253 samples, no Nyquist bin
    (256, 0.5, "hann", "smoothness", 4),  # lambda 500
    (300, 0.75, "hamming", "smoothness:100", 2),
]


def random_series(rng, seconds, unit):
    mean_s = rng.uniform(0.6, 1.1)
    n = int(seconds / mean_s)
    t = np.arange(n) * mean_s
    rr_s = (mean_s + 0.04 * np.sin(2 * np.pi * 0.1 * t) + 0.03 * np.sin(2 * np.pi * 0.25 * t)
            + rng.normal(0, 0.02, n))
    digits = {"s": 3, "cs": 0, "ms": 0}[unit]
    return np.round(rr_s * UNITS[unit], digits)


def expected(x, rate, segment, overlap, window, detrend):
    nperseg = int(round(segment * rate))
    whole = len(x) < nperseg
    if whole:
        nperseg = len(x)
    noverlap = int(math.floor(overlap * nperseg))
    settings = {"segment_samples": nperseg, "overlap_samples": noverlap, "whole_series": whole,
                "segments": (len(x) - noverlap) // (nperseg - noverlap), "method": "welch",
                "detrend": detrend.split(":")[0], "spline_ends": "natural"}
    if detrend.startswith("smoothness"):
        lam = float(detrend.split(":")[1]) if ":" in detrend else 500.0
        settings["lambda"] = lam
        x = smoothness_detrend(x, lam)
        detrend = "none"
    f, p = signal.welch(x, fs=rate, window=window, nperseg=nperseg, noverlap=noverlap,
                        detrend=False if detrend == "none" else detrend, scaling="density")
    return f, p, bands_of(f, p), settings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("recordings")
    parser.add_argument("--seed", type=int, default=20261230)
    args = parser.parse_args()
    public_data.require(args.recordings)
    rng = np.random.default_rng(args.seed)

    with tempfile.TemporaryDirectory() as scratch:
        inputs = [(os.path.join(args.recordings, name), "ms")
                  for name in ("rest_rri.txt", "08012805.txt")]
        for k, (seconds, unit) in enumerate([(900, "s"), (600, "cs"), (2000, "ms"), (200, "ms")]):
            path = os.path.join(scratch, f"random{k}.txt")
            np.savetxt(path, random_series(rng, seconds, unit), fmt="%.3f" if unit == "s" else "%.0f")
            inputs.append((path, unit))

        failures, compared = 0, 0
        worst = {"psd": 0.0, "bands": 0.0}
        for path, unit in inputs:
            for segment, overlap, window, detrend, rate in SETTINGS:
                label = f"{os.path.basename(path)} {segment} s {overlap} {window} {detrend} {rate} Hz"
                out = os.path.join(scratch, "out.txt")
                js = os.path.join(scratch, "spectrum.json")
                run = subprocess.run(
                    [args.tool, "--unit", unit, "--rate", str(rate), "--digits", "17", "-o", out,
                     "--spectrum", js, "--segment", repr(segment), "--overlap", repr(overlap),
                     "--window", window, "--detrend", detrend, path],
                    capture_output=True, text=True)
                if run.returncode != 0:
                    print(f"{label}: exit {run.returncode}: {run.stderr.strip()}")
                    failures += 1
                    continue
                rr = np.loadtxt(path)
                x = natural_series(np.cumsum(rr), rr, len(np.loadtxt(out)))
                with open(js) as f:
                    got = json.load(f)
                f, p, bands, settings = expected(x, rate, segment, overlap, window, detrend)
                for key, want in settings.items():
                    if got["settings"][key] != want:
                        print(f"{label}: settings.{key} is {got['settings'][key]}, scipy's {want}")
                        failures += 1
                checks = {
                    "frequency": ("psd", relative(got["psd"]["frequency"], f)),
                    "power": ("psd", relative(got["psd"]["power"], p, NOISE * np.max(p))),
                }
                mismatches, band_error = band_errors(got["bands"], bands)
                for m in mismatches:
                    print(f"{label}: {m}")
                failures += len(mismatches)
                checks["bands"] = ("bands", band_error)
                for what, (group, error) in checks.items():
                    worst[group] = max(worst[group], error)
                    if not error <= TOLERANCE:
                        print(f"{label}: {what} differs from scipy by {error:.3g} (relative)")
                        failures += 1
                compared += 1

    print(f"compared {compared} spectra with scipy {scipy.__version__}; worst relative error: "
          f"density {worst['psd']:.3g}, band figures {worst['bands']:.3g}")
    if compared < len(inputs) * len(SETTINGS):
        failures += 1
    print("agreement with scipy" if not failures else f"{failures} disagreements with scipy")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
