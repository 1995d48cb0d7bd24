#!/usr/bin/python3
"""Checks the HRV figures against a numpy reference of their definitions.

The reference below is written from the definitions alone (engine/hrv_figures.h,
engine/sample_entropy.h, engine/dfa.h), the plain way: numpy's std, median and
percentile, every pair of templates for sample entropy (one lag at a time),
numpy's polyfit for each DFA box and for the exponents.

1. The engine (hrv_dump) on the public recordings and seeded series: every
   figure to a relative error of 1e-9, counts and sample entropy's A and B
   exactly (as the figures count them, and by each of the engine's ways of
   counting), and an empty figure where the reference has none.
2. vesk-resample --summary, with and without --epochs, on recordings written in
   seconds, 1/100 seconds and milliseconds: the table's rows against the same
   reference of the intervals in ms and of the epochs by their definition, the
   bands against the --spectrum JSON of the same run (times (1000/u)^2) and, for
   epochs, against scipy.signal.welch on the epoch's samples; the JSON's "time"
   and "nonlinear" against the reference too.

Usage: compare_hrv_with_numpy.py HRV_DUMP VESK_RESAMPLE RECORDINGS_DIR [--no-spectrum]
"""

import argparse
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import integrate, signal

import public_data

TOLERANCE = 1e-9
BIN_MS = 1000.0 / 128.0
UNITS = {"s": 1, "cs": 100, "ms": 1000}
BANDS = {"vlf": (0.0, 0.04), "lf": (0.04, 0.15), "hf": (0.15, 0.4)}


# ---- The reference ------------------------------------------------------

def template_matches(x, r):
    """A and B of m = 2 from every pair i < j of the first N - 2 templates."""
    n = len(x)
    t = n - 2
    a = b = 0
    for k in range(1, t):
        near = np.abs(x[:-k] - x[k:]) <= r  # near[i]: |x[i] - x[i + k]| <= r
        m0, m1, m2 = near[0:t - k], near[1:t - k + 1], near[2:t - k + 2]
        both = m0 & m1
        b += int(np.count_nonzero(both))
        a += int(np.count_nonzero(both & m2))
    return a, b


def fluctuation(profile, n):
    boxes = len(profile) // n
    y = profile[:boxes * n].reshape(boxes, n).T  # one box per column
    k = np.arange(n, dtype=float)
    slope, intercept = np.polyfit(k, y, 1)
    residuals = y - (np.outer(k, slope) + intercept)
    return math.sqrt(np.mean(residuals ** 2))


def dfa_exponent(x, first, last):
    profile = np.cumsum(x - x.mean())
    ns = np.arange(first, last + 1)
    f = np.array([fluctuation(profile, n) for n in ns])
    if np.any(f <= 0):
        return None
    return float(np.polyfit(np.log(ns), np.log(f), 1)[0])


def reference(x):
    """The figures of intervals x in ms, None where a figure is empty."""
    x = np.asarray(x, dtype=float)
    n = len(x)
    f = dict.fromkeys([
        "mean_rr_ms", "sdnn_ms", "rmssd_ms", "sdsd_ms", "nn50", "pnn50_pct", "nn20", "pnn20_pct",
        "median_rr_ms", "iqr_rr_ms", "cvnn", "mean_hr_bpm", "sd_hr_bpm", "min_hr_bpm",
        "max_hr_bpm", "hti", "sd1_ms", "sd2_ms", "sd2_sd1", "sampen", "dfa_alpha1", "dfa_alpha2"])
    f["intervals"] = n
    if n == 0:
        return f
    d = np.diff(x)
    f["mean_rr_ms"] = x.mean()
    f["median_rr_ms"] = np.median(x)
    f["iqr_rr_ms"] = np.percentile(x, 75) - np.percentile(x, 25)
    _, counts = np.unique(np.floor(x / BIN_MS), return_counts=True)
    f["hti"] = n / counts.max()
    if np.all(x > 0):
        h = 60000.0 / x
        f["mean_hr_bpm"], f["min_hr_bpm"], f["max_hr_bpm"] = h.mean(), h.min(), h.max()
        if n >= 2:
            f["sd_hr_bpm"] = h.std(ddof=1)
    if n >= 2:
        f["sdnn_ms"] = x.std(ddof=1)
        f["cvnn"] = f["sdnn_ms"] / f["mean_rr_ms"]
        f["rmssd_ms"] = math.sqrt(np.sum(d ** 2) / (n - 1))
        for limit in (50, 20):
            count = int(np.count_nonzero(np.abs(d) > limit))
            f[f"nn{limit}"] = count
            f[f"pnn{limit}_pct"] = 100 * count / (n - 1)
    if n >= 3:
        f["sdsd_ms"] = d.std(ddof=1)
        f["sd1_ms"] = math.sqrt(np.var(d, ddof=1) / 2)
        f["sd2_ms"] = ((x[:-1] + x[1:]) / np.sqrt(2)).std(ddof=1)
        if f["sd1_ms"] > 0:
            f["sd2_sd1"] = f["sd2_ms"] / f["sd1_ms"]
    if n >= 4:
        a, b = template_matches(x, 0.2 * f["sdnn_ms"])
        f["sampen_a"], f["sampen_b"] = a, b
        if a > 0 and b > 0:
            f["sampen"] = -math.log(a / b)
    if n >= 64:
        f["dfa_alpha1"] = dfa_exponent(x, 4, 16)
    if n >= 256:
        f["dfa_alpha2"] = dfa_exponent(x, 16, 64)
    return f


def welch_bands(x, rate, segment=256.0, overlap=0.5):
    """The band figures of --spectrum's defaults, from scipy; None when too short."""
    nperseg = int(round(segment * rate))
    if len(x) < nperseg:
        nperseg = len(x)
    if not nperseg / rate > 25:
        return None
    freq, p = signal.welch(x, fs=rate, window="hann", nperseg=nperseg,
                           noverlap=int(math.floor(overlap * nperseg)), detrend="linear",
                           scaling="density")
    out = {}
    for name, (lo, hi) in BANDS.items():
        mask = (freq >= lo) & (freq < hi)
        out[name] = integrate.trapezoid(p[mask], freq[mask]) if mask.sum() > 1 else 0.0
        out[name + "_peak"] = float(freq[mask][np.argmax(p[mask])]) if mask.any() else None
    return out


# ---- Comparison ---------------------------------------------------------

class Checker:
    def __init__(self):
        self.failures = 0
        self.compared = 0
        self.worst = 0.0

    def value(self, label, have, want):
        """have: float or None (empty); want: the reference, None when empty."""
        self.compared += 1
        if (have is None) != (want is None):
            print(f"{label}: {have!r}, the reference {want!r}")
            self.failures += 1
            return
        if want is None:
            return
        if want == 0:
            error = 0.0 if have == 0 else math.inf
        else:
            error = abs(have - want) / abs(want)
        self.worst = max(self.worst, error)
        if not error <= TOLERANCE:
            print(f"{label}: {have!r}, the reference {want!r} (relative error {error:.3g})")
            self.failures += 1

    def exact(self, label, have, want):
        self.compared += 1
        if have != want:
            print(f"{label}: {have!r}, the reference {want!r}")
            self.failures += 1


def engine_figures(dump, series):
    text = "".join(f"{len(x)} " + " ".join(repr(float(v)) for v in x) + "\n" for x in series)
    out = subprocess.run([dump], input=text, capture_output=True, text=True, check=True).stdout
    cases, current = [], {}
    for line in out.splitlines():
        if line == "end":
            cases.append(current)
            current = {}
            continue
        name, value = line.split()
        current[name] = None if value == "none" else float(value)
    return cases


def check_engine(checker, dump, named):
    for (label, x), got in zip(named, engine_figures(dump, [x for _, x in named])):
        want = reference(x)
        for key, w in want.items():
            if key in ("intervals", "nn50", "nn20"):
                checker.exact(f"{label}: {key}", got.get(key), None if w is None else float(w))
            elif key in ("sampen_a", "sampen_b"):
                # As the figures count them, and by the grid and by the cells.
                for way in ("", "_grid", "_cells"):
                    checker.exact(f"{label}: {key}{way}", got.get(key + way),
                                  None if w is None else float(w))
            else:
                checker.value(f"{label}: {key}", got.get(key), w)


def read_table(path):
    with open(path, "rb") as f:
        raw = f.read()
    if not raw.startswith(b"\xef\xbb\xbf"):
        raise SystemExit(f"{path}: no byte order mark")
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.DictReader(f))


def field(row, key):
    return None if row[key] == "" else float(row[key])


def check_row(checker, label, row, want):
    for key, w in want.items():
        if key in ("sampen_a", "sampen_b"):
            continue
        if key in ("intervals", "nn50", "nn20"):
            checker.exact(f"{label}: {key}", field(row, key), None if w is None else float(w))
        else:
            checker.value(f"{label}: {key}", field(row, key), w)


def epoch_of(t, seconds):
    k = math.floor(t / seconds)
    while k > 0 and k * seconds > t:
        k -= 1
    while (k + 1) * seconds <= t:
        k += 1
    return k


def check_tool(checker, tool, scratch, path, unit, values, spectrum):
    label = f"{os.path.basename(path)} ({unit})"
    u = UNITS[unit]
    ms = values * (1000.0 / u)
    out, js, table = (os.path.join(scratch, name) for name in ("out.txt", "s.json", "sum.csv"))
    base = [tool, "--unit", unit, "--rate", "4", "--digits", "17", "-o", out, "--summary", table]
    if spectrum:
        base += ["--spectrum", js]
    run = subprocess.run(base + [path], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"{label}: exit {run.returncode}: {run.stderr.strip()}")
        checker.failures += 1
        return
    (row,) = read_table(table)
    want = reference(ms)
    check_row(checker, label, row, want)
    checker.exact(f"{label}: unit", row["unit"], unit)
    checker.value(f"{label}: duration_s", field(row, "duration_s"), float(np.sum(ms)) / 1000)
    if spectrum:
        with open(js) as f:
            spectrum_json = json.load(f)
        for name in ("time", "nonlinear"):
            for key, value in spectrum_json[name].items():
                if key in want:
                    checker.value(f"{label}: json {name}.{key}", value,
                                  None if want[key] is None else float(want[key]))
        scale = (1000.0 / u) ** 2
        for key in ("vlf", "lf", "hf", "total"):
            checker.value(f"{label}: {key}_ms2", field(row, key + "_ms2"),
                          spectrum_json["bands"][key] * scale)
        for key in ("lf_hf", "lf_nu", "hf_nu", "vlf_peak", "lf_peak", "hf_peak"):
            column = key + "_hz" if key.endswith("peak") else key
            checker.value(f"{label}: {column}", field(row, column), spectrum_json["bands"][key])

    # Epochs of 120 s: the intervals by their beat times, the samples by
    # their instants, from the first beat.
    seconds = 120.0
    run = subprocess.run(base + ["--epochs", repr(seconds), path], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"{label} --epochs: exit {run.returncode}: {run.stderr.strip()}")
        checker.failures += 1
        return
    rows = read_table(table)
    beats = np.cumsum(values)
    t = (beats - beats[0]) / u
    epoch = np.array([epoch_of(v, seconds) for v in t])
    samples = np.loadtxt(out)
    step = (beats[-1] - beats[0]) / (len(samples) - 1)
    instants = np.arange(len(samples)) * step + beats[0]
    sample_epoch = np.array([epoch_of(max(0.0, v), seconds) for v in (instants - beats[0]) / u])
    checker.exact(f"{label}: epochs", len(rows), int(epoch[-1]) + 1)
    for k, row in enumerate(rows):
        where = f"{label} epoch {k}"
        checker.value(f"{where}: epoch_start_s", field(row, "epoch_start_s"), k * seconds)
        checker.value(f"{where}: epoch_end_s", field(row, "epoch_end_s"), (k + 1) * seconds)
        check_row(checker, where, row, reference(ms[epoch == k]))
        if not spectrum:
            checker.value(f"{where}: vlf_ms2", field(row, "vlf_ms2"), None)
            continue
        bands = welch_bands(samples[sample_epoch == k], 4.0)
        scale = (1000.0 / u) ** 2
        for key in ("vlf", "lf", "hf"):
            checker.value(f"{where}: {key}_ms2", field(row, key + "_ms2"),
                          None if bands is None else bands[key] * scale)
            checker.value(f"{where}: {key}_peak_hz", field(row, key + "_peak_hz"),
                          None if bands is None else bands[key + "_peak"])


def hrm_intervals(path):
    with open(path) as f:
        lines = f.read().splitlines()
    start = lines.index("[HRData]") + 1
    return np.array([float(line.split()[0]) for line in lines[start:] if line.strip()])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("tool")
    parser.add_argument("recordings")
    parser.add_argument("--no-spectrum", action="store_true")
    args = parser.parse_args()
    public_data.require(args.recordings)
    rec = args.recordings
    recordings = {
        "rest_rri.txt": np.loadtxt(os.path.join(rec, "rest_rri.txt")),
        "08012805.txt": np.loadtxt(os.path.join(rec, "08012805.txt")),
        "real_rri.txt": np.loadtxt(os.path.join(rec, "real_rri.txt"))[:-1],  # its last value is 0
        "14121501.hrm": hrm_intervals(os.path.join(rec, "14121501.hrm")),
    }
    rng = np.random.default_rng(20261231)
    named = list(recordings.items()) + [
        ("continuous values", 800 + rng.normal(0, 40, 3000)),
        ("whole milliseconds", np.round(800 + rng.normal(0, 40, 3000))),
        ("steps of a 360 Hz clock", np.round((800 + rng.normal(0, 40, 3000)) * 0.36) / 0.36),
        ("all equal", np.full(300, 812.0)),
        ("five intervals", np.array([800.0, 810, 790, 805, 795])),
        ("64 intervals", recordings["rest_rri.txt"][:64]),
    ]
    checker = Checker()
    check_engine(checker, args.dump, named)

    with tempfile.TemporaryDirectory() as scratch:
        for name in ("rest_rri.txt", "08012805.txt"):
            values_ms = recordings[name]
            for unit in ("ms", "cs", "s"):
                path = os.path.join(scratch, f"{os.path.splitext(name)[0]}_{unit}.txt")
                values = values_ms / (1000.0 / UNITS[unit])
                digits = {"ms": 0, "cs": 1, "s": 3}[unit]
                np.savetxt(path, values, fmt=f"%.{digits}f")
                check_tool(checker, args.tool, scratch, path, unit, np.loadtxt(path),
                           not args.no_spectrum)

    print(f"compared {checker.compared} figures with numpy {np.__version__}; worst relative "
          f"error {checker.worst:.3g}")
    print("agreement with numpy" if not checker.failures
          else f"{checker.failures} disagreements with numpy")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
