#!/usr/bin/python3
"""Checks the HRV figures against a numpy reference of their definitions.

The reference below is written from the definitions alone (engine/hrv_figures.h,
engine/sample_entropy.h, engine/dfa.h, engine/tinn.h), the plain way: numpy's
std, median and percentile, every pair of templates for sample entropy (one lag
at a time), numpy's polyfit for each DFA box and for the exponents, and for TINN
the sum of squares of every pair of feet over every bin at once.

1. The engine (hrv_dump) on the public recordings and seeded series: every
   figure to a relative error of 1e-9, counts and sample entropy's A and B
   exactly (as the figures count them, and by each of the engine's ways of
   counting), and an empty figure where the reference has none.
2. vesk-resample --summary, with and without --epochs, on recordings written in
   seconds, 1/100 seconds and milliseconds: the table's rows against the same
   reference of the intervals in ms and of the epochs by their definition, the
   bands against the --spectrum JSON of the same run (times (1000/u)^2) and, for
   epochs, against scipy.signal.welch on the epoch's samples; the JSON's "time"
   and "nonlinear" against the reference too. The figures of the summary alone:
   SDANN and SDNNi of the whole recording from numpy's std and mean over the
   complete 5-minute segments of its beat times; the bands' percentages and
   logarithms from the same bands (numpy's arithmetic and log); with --step,
   every window against the reference of the intervals and samples it spans;
   the status of each epoch; and the start time of each row of a Polar HRM
   recording from its [Params] by Python's datetime.

Usage: compare_hrv_with_numpy.py HRV_DUMP VESK_RESAMPLE RECORDINGS_DIR [--no-spectrum]
"""

import argparse
import csv
import datetime
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import integrate, signal

import public_data
from spectrum_oracle import natural_series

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


def tinn(x):
    """M - N of the triangle whose sum of squares over every bin is least, the
    narrowest of equal sums: every pair of feet tried at once."""
    bins = np.floor(x / BIN_MS).astype(np.int64)
    low = min(0, int(bins.min()))
    counts = np.bincount(bins - low).astype(float)
    p = int(np.argmax(counts))  # the first of the tallest
    y = counts[p]
    # M has no upper limit: beyond the edge where the empty bins under the
    # triangle alone add more than leaving every bin above X out, no wider
    # triangle does better (d bins under it, at least d - K of them empty,
    # add at least Y^2 (d - K)^3 / (2 d + 1)^2).
    above = counts[p + 1:]
    t, k = float(np.sum(above ** 2)), int(np.count_nonzero(above))
    d = k + 1
    while y * y * (d - k) ** 3 <= t * (2 * d + 1) ** 2:
        d += 1
    counts = np.concatenate([counts, np.zeros(max(0, p + 2 + d - len(counts)))])
    centre = np.arange(len(counts)) + 0.5  # in bins, from the lowest edge
    ns = np.arange(0, p + 1, dtype=float)[:, None, None]
    ms = np.arange(p + 1, p + 2 + d, dtype=float)[None, :, None]
    c = centre[None, None, :]
    xc = p + 0.5
    q = np.where((c > ns) & (c <= xc), y * (c - ns) / (xc - ns),
                 np.where((c > xc) & (c < ms), y * (ms - c) / (ms - xc), 0.0))
    sums = np.sum((counts[None, None, :] - q) ** 2, axis=2)
    least = sums.min()
    n_idx, m_idx = np.nonzero(sums <= least * (1 + 1e-12))
    widths = (m_idx + p + 1) - n_idx
    return float(widths.min()) * BIN_MS


def segment_figures(ms, t, seconds=300.0):
    """SDANN and SDNNi of the complete segments of `seconds` (epoch k holds the
    intervals with k S <= t < (k + 1) S; complete: it ends at or before the last
    beat)."""
    epoch = np.array([epoch_of(v, seconds) for v in t])
    complete = [k for k in range(int(epoch[-1]) + 1) if (k + 1) * seconds <= t[-1]]
    means = [ms[epoch == k].mean() for k in complete if np.any(epoch == k)]
    sdnns = [ms[epoch == k].std(ddof=1) for k in complete if np.sum(epoch == k) >= 2]
    return (float(np.std(means, ddof=1)) if len(means) >= 2 else None,
            float(np.mean(sdnns)) if sdnns else None)


def shares(bands, scale):
    """The percentages and natural logarithms of bands (in the input's unit
    squared, times `scale` to ms^2), None where they are empty."""
    out = {}
    total = sum(bands[key] for key in ("vlf", "lf", "hf"))
    for key in ("vlf", "lf", "hf"):
        out[key + "_pct"] = 100.0 * bands[key] / total if total > 0 else None
        out["ln_" + key] = math.log(bands[key] * scale) if bands[key] > 0 else None
    return out


def reference(x):
    """The figures of intervals x in ms, None where a figure is empty."""
    x = np.asarray(x, dtype=float)
    n = len(x)
    f = dict.fromkeys([
        "mean_rr_ms", "sdnn_ms", "rmssd_ms", "sdsd_ms", "nn50", "pnn50_pct", "nn20", "pnn20_pct",
        "median_rr_ms", "iqr_rr_ms", "cvnn", "mean_hr_bpm", "sd_hr_bpm", "min_hr_bpm",
        "max_hr_bpm", "hti", "tinn_ms", "sd1_ms", "sd2_ms", "sd2_sd1", "sampen", "dfa_alpha1",
        "dfa_alpha2"])
    f["intervals"] = n
    if n == 0:
        return f
    d = np.diff(x)
    f["mean_rr_ms"] = x.mean()
    f["median_rr_ms"] = np.median(x)
    f["iqr_rr_ms"] = np.percentile(x, 75) - np.percentile(x, 25)
    _, counts = np.unique(np.floor(x / BIN_MS), return_counts=True)
    f["hti"] = n / counts.max()
    f["tinn_ms"] = tinn(x)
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
    beats = np.cumsum(values)
    t = (beats - beats[0]) / u
    sdann, sdnni = segment_figures(ms, t)
    checker.value(f"{label}: sdann_ms", field(row, "sdann_ms"), sdann)
    checker.value(f"{label}: sdnni_ms", field(row, "sdnni_ms"), sdnni)
    checker.exact(f"{label}: status", row["status"], "ok")
    # Without --correct nothing is corrected: 0 % of the intervals read.
    checker.value(f"{label}: corrected_pct", field(row, "corrected_pct"), 0.0)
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
        for column, w in shares(spectrum_json["bands"], scale).items():
            checker.value(f"{label}: {column}", field(row, column), w)

    # Epochs of 120 s, and windows of 120 s every 50 s: the intervals by
    # their beat times, the samples by their instants, from the first beat.
    seconds = 120.0
    samples = natural_series(beats, values, len(np.loadtxt(out)))
    step = (beats[-1] - beats[0]) / (len(samples) - 1)
    instants = np.arange(len(samples)) * step + beats[0]
    sample_t = np.maximum(0.0, (instants - beats[0]) / u)
    for stride in (None, 50.0):
        extra = ["--epochs", repr(seconds)] + (["--step", repr(stride)] if stride else [])
        run = subprocess.run(base + extra + [path], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{label} {' '.join(extra)}: exit {run.returncode}: {run.stderr.strip()}")
            checker.failures += 1
            return
        rows = read_table(table)
        every = stride or seconds
        starts = [k * every for k in range(int(t[-1] // every) + 2) if k * every <= t[-1]]
        checker.exact(f"{label} {' '.join(extra)}: rows", len(rows), len(starts))
        for k, row in enumerate(rows):
            where = f"{label} {'window' if stride else 'epoch'} {k}"
            start = k * every
            end = start + seconds if stride else (k + 1) * seconds
            checker.value(f"{where}: epoch_start_s", field(row, "epoch_start_s"), start)
            checker.value(f"{where}: epoch_end_s", field(row, "epoch_end_s"), end)
            checker.exact(f"{where}: status", row["status"], "ok" if end <= t[-1] else "partial")
            check_row(checker, where, row, reference(ms[(t >= start) & (t < end)]))
            checker.value(f"{where}: sdann_ms", field(row, "sdann_ms"), None)
            if not spectrum:
                checker.value(f"{where}: vlf_ms2", field(row, "vlf_ms2"), None)
                continue
            bands = welch_bands(samples[(sample_t >= start) & (sample_t < end)], 4.0)
            scale = (1000.0 / u) ** 2
            for key in ("vlf", "lf", "hf"):
                checker.value(f"{where}: {key}_ms2", field(row, key + "_ms2"),
                              None if bands is None else bands[key] * scale)
                checker.value(f"{where}: {key}_peak_hz", field(row, key + "_peak_hz"),
                              None if bands is None else bands[key + "_peak"])
            for column, w in (shares(bands, scale) if bands else {
                    c: None for c in ("vlf_pct", "lf_pct", "hf_pct", "ln_vlf", "ln_lf", "ln_hf")}
                    ).items():
                checker.value(f"{where}: {column}", field(row, column), w)


def hrm_intervals(path):
    with open(path) as f:
        lines = f.read().splitlines()
    start = lines.index("[HRData]") + 1
    return np.array([float(line.split()[0]) for line in lines[start:] if line.strip()])


def hrm_start(path):
    """The [Params] Date and StartTime of a Polar HRM file, as a datetime."""
    params = {}
    with open(path) as f:
        for line in f.read().splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                params.setdefault(key, value)
    day = datetime.datetime.strptime(params["Date"], "%Y%m%d")
    h, m, sec = params["StartTime"].split(":")
    return day + datetime.timedelta(hours=int(h), minutes=int(m), seconds=float(sec))


def iso(moment):
    """ISO 8601 as the summary writes it: the fraction only where it is not whole."""
    text = moment.strftime("%Y-%m-%dT%H:%M:%S")
    if moment.microsecond:
        text += (".%06d" % moment.microsecond).rstrip("0")
    return text


def check_start_times(checker, tool, scratch, path):
    """start_time of a recording whose file states its start (on the device's
    clock, so no Z): the start itself, and each epoch's start after it."""
    label = os.path.basename(path)
    table = os.path.join(scratch, "start.csv")
    start = hrm_start(path)
    for extra in ([], ["--epochs", "300"], ["--epochs", "300", "--step", "112.5"]):
        run = subprocess.run([tool, "--unit", "ms", "--rate", "4", "--summary", table] + extra +
                             [path], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{label} {extra}: exit {run.returncode}: {run.stderr.strip()}")
            checker.failures += 1
            continue
        rows = read_table(table)
        for row in rows:
            offset = field(row, "epoch_start_s") or 0.0
            checker.exact(f"{label} {extra} at {offset}: start_time", row["start_time"],
                          iso(start + datetime.timedelta(seconds=offset)))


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

        check_start_times(checker, args.tool, scratch, os.path.join(rec, "14121501.hrm"))

    print(f"compared {checker.compared} figures with numpy {np.__version__}; worst relative "
          f"error {checker.worst:.3g}")
    print("agreement with numpy" if not checker.failures
          else f"{checker.failures} disagreements with numpy")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
