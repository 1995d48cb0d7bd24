#!/usr/bin/python3
"""Checks the beat classes and the correction against numpy and scipy.

The beat classes of Lipponen and Tarvainen (J. Med. Eng. Technol. 43 (2019)
173-181) are computed here again from their definitions, as engine/
beat_classes.h states them: thresholds from numpy.quantile and numpy.median
over each beat's window (centred, lying against the ends of the series),
and the paper's decisions. The engine's thresholds, normalised series and
classes must agree exactly (the same operations in the same order give the
same doubles) on the public recordings as read and with artefacts
planted into them, and on seeded random series (short ones, steady ones,
ones with many equal values).

The correction (--correct auto and threshold) is checked the same way on
the planted recordings: the intervals after correction are rebuilt here
with scipy's CubicSpline(bc_type="natural") through the 5 kept neighbours
on either side of each run of replaced intervals, and must agree to a
relative error of 1e-9.

Usage: compare_classes_with_numpy.py CLASSES_DUMP CORRECTION_DUMP RECORDINGS_DIR
"""

import math
import os
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicSpline

import public_data

ALPHA, C1, C2 = 5.2, 0.13, 0.17
THRESHOLD_WINDOW, MEDIAN_WINDOW, MEDIAN_LIMIT = 91, 11, 3.0


def window_start(j, n, w):
    m = min(w, n)
    return min(max(j - (w - 1) // 2, 0), n - m)


def rolling(values, w, f):
    n = len(values)
    m = min(w, n)
    out = np.empty(n)
    for j in range(n):
        s = window_start(j, n, w)
        out[j] = f(values[s:s + m])
    return out


def threshold(window):
    q1, q3 = np.quantile(window, [0.25, 0.75])
    return ALPHA * ((q3 - q1) / 2.0)


def normalised(x, th):
    if math.isnan(th):
        return th
    if th > 0.0:
        return x / th
    if x == 0.0:
        return 0.0
    return math.copysign(math.inf, x)


def figures(rr):
    n = len(rr)
    d = np.zeros(n)
    d[1:] = rr[1:] - rr[:-1]
    th1 = rolling(np.abs(d), THRESHOLD_WINDOW, threshold)
    drr = np.array([0.0] + [normalised(d[j], th1[j]) for j in range(1, n)]) if n else d
    med = rolling(rr, MEDIAN_WINDOW, np.median)
    mrrs = rr - med
    mrrs = np.where(mrrs < 0, 2.0 * mrrs, mrrs)
    th2 = rolling(np.abs(mrrs), THRESHOLD_WINDOW, threshold)
    mrr = np.array([normalised(mrrs[j], th2[j]) for j in range(n)])
    return th1, drr, med, th2, mrr


def classes(rr):
    n = len(rr)
    th1, drr, med, th2, mrr = figures(rr)
    out = [set() for _ in range(n)]

    def pick(idx, take_max):
        have = [drr[i] for i in idx if 0 <= i < n]
        if not have:
            return 0.0
        return max(have) if take_max else min(have)

    def long_or_short(k):
        d = drr[k]
        s22 = pick([k + 1, k + 2], not d >= 0)
        long_s = d > 1 and s22 < -1
        short_s = d < -1 and s22 > 1
        by_median = abs(mrr[k]) > MEDIAN_LIMIT
        if not (long_s or short_s or by_median):
            return
        if short_s and k + 1 < n and abs(rr[k] + rr[k + 1] - med[k]) < th2[k]:
            out[k].add("x")
        elif long_s and abs(rr[k] / 2.0 - med[k]) < th2[k]:
            out[k].add("m")
        elif long_s or (not short_s and rr[k] > med[k]):
            out[k].add("l")
        else:
            out[k].add("s")

    for j in range(n):
        d = drr[j]
        if not abs(d) > 1:
            continue
        s12 = pick([j - 1, j + 1], d > 0)
        if (d > 1 and s12 < -C1 * d - C2) or (d < -1 and s12 > -C1 * d + C2):
            out[j].add("e")
            continue
        long_or_short(j)
        if j + 2 < n and abs(drr[j + 1]) < abs(drr[j + 2]):
            long_or_short(j + 1)
    return (th1, drr, med, th2, mrr), ["".join(c for c in "elsmx" if c in s) or "-" for s in out]


def read_plain(path):
    values = []
    with open(path, "rb") as f:
        for line in f:
            line = line.strip()
            if line:
                values.append(float(line))
    return np.array(values)


def read_hrm(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return np.array([float(v) for v in text.split("[HRData]")[1].split()])


def recordings(folder):
    out = []
    for name in ("rest_rri.txt", "08012805.txt", "real_rri.txt"):
        rr = read_plain(os.path.join(folder, name))
        out.append((name, rr[rr > 0]))
    out.append(("14121501.hrm", read_hrm(os.path.join(folder, "14121501.hrm"))))
    return out


def plant(rr, rng, every=60):
    """Artefacts of every class, one per `every` beats, as the paper plants them."""
    out = []
    k = 0
    kinds = ("missed", "extra", "ectopic", "long", "short")
    i = 0
    while i < len(rr):
        if i >= every // 2 and i + 2 < len(rr) and i % every == every // 2:
            kind = kinds[k % len(kinds)]
            k += 1
            if kind == "missed":
                out.append(rr[i] + rr[i + 1])
                i += 2
                continue
            if kind == "extra":
                a = rng.uniform(0.25, 0.75)
                out.extend([rr[i] * a, rr[i] * (1 - a)])
                i += 1
                continue
            if kind == "ectopic":
                shift = rng.uniform(0.2, 0.35) * rr[i]
                out.extend([rr[i] - shift, rr[i + 1] + shift])
                i += 2
                continue
            out.append(rr[i] * (1.4 if kind == "long" else 0.65))
            i += 1
            continue
        out.append(rr[i])
        i += 1
    return np.array(out)


def random_series(rng):
    cases = []
    for k in range(60):
        n = int(rng.integers(1, 12)) if k % 4 == 0 else int(rng.integers(12, 400))
        rr = np.round(rng.normal(800, 40, n))
        if k % 5 == 1:
            rr[:] = 800.0  # steady: thresholds of 0
            if n > 3:
                rr[n // 2] = 1200.0
        if k % 5 == 2:
            rr = np.round(rr / 50.0) * 50.0  # few distinct values
        if k % 5 == 3:
            rr = rr / 1000.0  # seconds
        cases.append(("random %d" % k, rr))
    return cases


def run(exe, series_list):
    text = "".join("%d %s\n" % (len(rr), " ".join(repr(float(v)) for v in rr)) for _, rr in series_list)
    done = subprocess.run([exe], input=text.encode(), capture_output=True, check=True)
    return done.stdout.decode().split("\n")


def check_classes(exe, series_list):
    lines = run(exe, series_list)
    pos = 0
    failures = 0
    for name, rr in series_list:
        (th1, drr, med, th2, mrr), want = classes(rr)
        for j in range(len(rr)):
            fields = lines[pos].split()
            pos += 1
            got = [float(v) for v in fields[:5]]
            for label, g, w in zip(("th1", "dRR", "median", "th2", "mRR"), got, (th1[j], drr[j], med[j], th2[j], mrr[j])):
                same = (g == w) or (math.isnan(g) and math.isnan(w))
                if not same:
                    failures += 1
                    if failures <= 10:
                        print("%s: beat %d: %s %r, numpy %r" % (name, j, label, g, w))
            if fields[5] != want[j]:
                failures += 1
                if failures <= 10:
                    print("%s: beat %d: classes %s, numpy %s" % (name, j, fields[5], want[j]))
    return failures


# ---- The correction ------------------------------------------------------


def beat_times(rr):
    return np.cumsum(rr)


NEIGHBOURS = 5


def interpolate(values, bad):
    """Values at the bad places from the natural cubic spline through their
    kept neighbours: NEIGHBOURS on either side of each run of bad ones."""
    t = beat_times(values)
    out = values.copy()
    n = len(values)
    a = 0
    while a < n:
        if not bad[a]:
            a += 1
            continue
        b = a
        while b + 1 < n and bad[b + 1]:
            b += 1
        before = [i for i in range(a - 1, -1, -1) if not bad[i]][:NEIGHBOURS][::-1]
        after = [i for i in range(b + 1, n) if not bad[i]][:NEIGHBOURS]
        idx = before + after
        for i in range(a, b + 1):
            if not before:
                out[i] = values[after[0]]
            elif not after:
                out[i] = values[before[-1]]
            elif len(idx) == 1:
                out[i] = values[idx[0]]
            else:
                out[i] = CubicSpline(t[idx], values[idx], bc_type="natural")(t[i])
        a = b + 1
    return out


def correct_auto(rr, cls):
    n = len(rr)
    # Step 1: extra beats removed, each interval merged with the next.
    step1, flags1 = [], []
    i = 0
    while i < n:
        if "x" in cls[i] and i + 1 < n:
            step1.append(rr[i] + rr[i + 1])
            flags1.append("")
            i += 2
            continue
        step1.append(rr[i])
        flags1.append(cls[i])
        i += 1
    # Step 2: missed beats, each interval split into two equal ones.
    step2, bad = [], []
    for v, c in zip(step1, flags1):
        if "m" in c:
            step2.extend([v / 2.0, v / 2.0])
            bad.extend([False, False])
        else:
            step2.append(v)
            bad.append(any(k in c for k in "els"))
    # Step 3: ectopic, long and short intervals interpolated.
    return interpolate(np.array(step2), np.array(bad))


def correct_threshold(rr, limit_ms, scaled, units_per_second):
    med = rolling(rr, MEDIAN_WINDOW, np.median)
    limit = limit_ms * units_per_second / 1000.0
    if scaled:
        limit *= np.mean(rr) / units_per_second
    bad = np.abs(rr - med) > limit
    return interpolate(rr.astype(float), bad)


def check_correction(exe, series_list):
    failures = 0
    methods = [("auto", None, None), ("threshold", 250.0, True), ("threshold", 120.0, False)]
    text = ""
    expected = []
    for name, rr in series_list:
        _, cls = classes(rr)
        for method, limit, scaled in methods:
            text += "%s %r %d %d %s\n" % (method, limit or 0.0, 1 if scaled else 0, len(rr), " ".join(repr(float(v)) for v in rr))
            want = correct_auto(rr, cls) if method == "auto" else correct_threshold(rr, limit, scaled, 1000)
            expected.append(("%s %s %s" % (name, method, limit), want))
    done = subprocess.run([exe], input=text.encode(), capture_output=True, check=True)
    lines = done.stdout.decode().split("\n")
    for (label, want), line in zip(expected, lines):
        got = np.array([float(v) for v in line.split()])
        if len(got) != len(want):
            failures += 1
            print("%s: %d intervals after correction, scipy %d" % (label, len(got), len(want)))
            continue
        err = np.max(np.abs(got - want) / np.abs(want)) if len(want) else 0.0
        if not err <= 1e-9:
            failures += 1
            print("%s: relative error %g" % (label, err))
    return failures


def main():
    classes_exe, correction_exe, folder = sys.argv[1:4]
    public_data.require(folder)
    rng = np.random.default_rng(18)
    real = recordings(folder)
    planted = [(name + " planted", plant(rr, rng)) for name, rr in real]
    failures = check_classes(classes_exe, real + planted + random_series(rng))
    failures += check_correction(correction_exe, planted)
    print("%s" % ("agree" if failures == 0 else "%d disagreements" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
