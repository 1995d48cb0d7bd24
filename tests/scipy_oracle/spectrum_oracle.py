"""What the spectrum comparisons share: running vesk-resample, the band figures
computed here from a density, the references' detrending, and relative errors.

Everything in here is written from the definitions (the formulas of
docs/spectrum.md) with numpy and scipy; nothing is taken from Vesk's sources.
"""

import csv
import json
import math
import os
import subprocess

import numpy as np
from scipy import integrate, linalg, signal
from scipy.interpolate import CubicSpline

BANDS = {"vlf": (0.0, 0.04), "lf": (0.04, 0.15), "hf": (0.15, 0.4)}
UNITS = {"s": 1.0, "cs": 100.0, "ms": 1000.0}


def relative(a, b, floor=0.0):
    """The largest |a - b| / max(|b|, floor); floor 0 makes it purely relative."""
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    if a.shape != b.shape:
        return math.inf
    if not a.size:
        return 0.0
    with np.errstate(divide="ignore", invalid="ignore"):
        err = np.where(a == b, 0.0, np.abs(a - b) / np.maximum(np.abs(b), floor))
    return float(np.max(err))


def bands_of(f, p):
    """The band figures of a density: trapezoids over lo <= f < hi, peaks, ratios."""
    f, p = np.asarray(f, dtype=float), np.asarray(p, dtype=float)
    bands = {}
    for name, (lo, hi) in BANDS.items():
        mask = (f >= lo) & (f < hi)
        bands[name] = integrate.trapezoid(p[mask], f[mask]) if mask.sum() > 1 else 0.0
        bands[name + "_peak"] = float(f[mask][np.argmax(p[mask])]) if mask.any() else None
    bands["total"] = bands["vlf"] + bands["lf"] + bands["hf"]
    lfhf = bands["lf"] + bands["hf"]
    bands["lf_hf"] = bands["lf"] / bands["hf"] if bands["hf"] > 0 else None
    bands["lf_nu"] = 100 * bands["lf"] / lfhf if lfhf > 0 else None
    bands["hf_nu"] = 100 * bands["hf"] / lfhf if lfhf > 0 else None
    return bands


def band_errors(got, want):
    """(mismatches, worst relative error) of the JSON's bands against want."""
    mismatches, worst = [], 0.0
    for key, value in want.items():
        have = got[key]
        if (have is None) != (value is None):
            mismatches.append(f"bands.{key} is {have}, the reference's {value}")
        elif value is not None:
            worst = max(worst, relative([have], [value]))
    return mismatches, worst


def smoothness_detrend(z, lam):
    """z - (I + lam^2 D2'D2)^-1 z, by LAPACK's banded Cholesky (scipy.linalg.solveh_banded).

    Solved in the form lam^2 D2' (I + lam^2 D2 D2')^-1 D2 z, equal to the above by
    the push-through identity (I + A'A)^-1 A' = A' (I + AA')^-1 with A = lam D2;
    it keeps about three more digits than subtracting the solved trend. The
    dense solve of the paper's own form checks the identity
    (compare_smoothness_with_dense.py).
    """
    z = np.asarray(z, dtype=float)
    if len(z) < 3:
        return np.zeros_like(z)
    l2 = lam * lam
    g_len = len(z) - 2
    ab = np.zeros((3, g_len))
    ab[0, 2:] = l2
    ab[1, 1:] = -4 * l2
    ab[2, :] = 1 + 6 * l2
    g = linalg.solveh_banded(ab, np.diff(z, 2))
    out = np.zeros_like(z)
    out[:-2] += g
    out[1:-1] -= 2 * g
    out[2:] += g
    return l2 * out


def detrend(x, name):
    """The detrend the command line names: none, constant, linear, smoothness[:LAMBDA]."""
    if name == "none":
        return np.asarray(x, dtype=float)
    if name.startswith("smoothness"):
        lam = float(name.split(":")[1]) if ":" in name else 500.0
        return smoothness_detrend(x, lam)
    return signal.detrend(x, type=name)


def natural_series(times, values, m):
    """The series the figures are computed from, as docs/spectrum.md defines
    it: the natural cubic spline (scipy's CubicSpline, bc_type="natural")
    through the beats (times[i], values[i]), evaluated at the m instants of
    the written result's grid, times[0] + j * (times[-1] - times[0]) / (m - 1),
    its last sample values[-1]. The written result keeps the legacy end
    slope, whose last seconds swing; the figures must not see that."""
    times = np.asarray(times, dtype=float)
    values = np.asarray(values, dtype=float)
    step = (times[-1] - times[0]) / (m - 1)
    out = CubicSpline(times, values, bc_type="natural")(np.arange(m) * step + times[0])
    out[-1] = values[-1]
    return out


def run(tool, args, scratch):
    """Runs the command with 17 digits, the spectrum and the report.

    Returns (exit status, stderr, series, JSON, beats): beats holds the
    report's beat_time and interval per interval, in the series' unit, and
    the series is the one the figures are computed from, natural_series of
    them on the grid of the written result (which is read for its length).
    """
    out = os.path.join(scratch, "out.txt")
    js = os.path.join(scratch, "spectrum.json")
    rep = os.path.join(scratch, "report.csv")
    for f in (out, js, rep):
        if os.path.exists(f):
            os.remove(f)
    run = subprocess.run([tool, "--digits", "17", "-o", out, "--spectrum", js, "--report", rep]
                         + args, capture_output=True, text=True)
    if run.returncode != 0:
        return run.returncode, run.stderr, None, None, None
    with open(js) as f:
        got = json.load(f)
    with open(rep, newline="") as f:
        rows = [(float(r["beat_time"]), float(r["interval"])) for r in csv.DictReader(f)]
    beats = np.array(rows)
    written = np.loadtxt(out)
    return 0, run.stderr, natural_series(beats[:, 0], beats[:, 1], len(written)), got, beats
