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
the planted recordings, and on dense artefacts (a detection in every tenth
interval, a missed beat in every sixth, bursts of 1 ms detections): the
intervals after correction are rebuilt here from engine/beat_correction.h's
definition, with the rules' flags (250 to 2500 ms, the 20 % rule) and the
classes above, numpy.median for the medians of 11, numpy.interp for the
line between the support intervals, the groups of the merges found by
trying every grouping (dynamic programming over the runs of flagged
intervals), and the passes that classify the corrected series again; they
must agree to a relative error of 1e-9, and so must what is refused.

Usage: compare_classes_with_numpy.py CLASSES_DUMP CORRECTION_DUMP RECORDINGS_DIR
"""

import math
import os
import subprocess
import sys

import numpy as np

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

MIN_MS, MAX_MS, CHANGE = 250.0, 2500.0, 0.2
MERGE_SHARE = 0.2
MAX_PASSES = 10


def rule_flags(rr):
    """Per interval in ms: (out of range, changed by more than 20 %)."""
    out = []
    for i, v in enumerate(rr):
        ranged = not (MIN_MS <= v <= MAX_MS)
        changed = i > 0 and abs(v - rr[i - 1]) > CHANGE * rr[i - 1]
        out.append((ranged, changed))
    return out


def interpolate(values, replace, support):
    """The values at the replaced places on the line between the nearest
    support values on either side, at the beat times (the running sum);
    the nearest one beyond the last or before the first. None when a place
    is to be replaced and nothing supports it."""
    if not any(replace):
        return list(values)
    if not any(support):
        return None
    t = np.cumsum(values)
    out = list(values)
    idx = [k for k in range(len(values)) if support[k]]
    for i in range(len(values)):
        if support[i] or not replace[i]:
            continue
        before = [k for k in idx if k < i]
        after = [k for k in idx if k > i]
        if not before:
            out[i] = values[after[0]]
        elif not after:
            out[i] = values[before[-1]]
        else:
            b, a = before[-1], after[0]
            out[i] = float(np.interp(t[i], [t[b], t[a]], [values[b], values[a]]))
    return out


def group_run(v, m, a, b):
    """The groups of the run of flagged entries a .. b-1: the last entry of
    the group of each, by the least sum of |S - M| / M over the groups."""
    n = b - a
    best = [math.inf] * (n + 1)
    start = [0] * (n + 1)
    best[0] = 0.0
    for s0 in range(n):
        median = m[a + s0]
        total_sum = 0.0
        for e in range(s0, n):
            total_sum += v[a + e]
            if e > s0 and total_sum > (1.0 + MERGE_SHARE) * median:
                break
            off = abs(total_sum - median)
            if e > s0 and not off <= MERGE_SHARE * median:
                continue
            total = best[s0] + off / median
            if total < best[e + 1]:
                best[e + 1] = total
                start[e + 1] = s0
    last = {}
    end = n
    while end > 0:
        for k in range(start[end], end):
            last[a + k] = a + end - 1
        end = start[end]
    return last


KEPT, INTERPOLATED, MERGED, SPLIT = "kept", "interpolated", "merged", "split"


def mark(actions, e, action):
    for i in range(e["first"], e["last"] + 1):
        if actions[i] == MERGED:
            continue
        if action == INTERPOLATED and actions[i] != KEPT:
            continue
        actions[i] = action


def auto_pass(entries, flags, first_pass, actions):
    """One pass; returns (entries, changed) or None without support."""
    n = len(entries)
    v = [e["value"] for e in entries]
    med = rolling(np.array(v), MEDIAN_WINDOW, np.median)

    def corrected_again(k):
        classed, ranged, _ = flags[k]
        if entries[k]["corrected"] or not (classed or ranged):
            return False
        return (k > 0 and entries[k - 1]["corrected"]) or (
            k + 1 < n and entries[k + 1]["corrected"])

    flagged = [flags[k][2] if first_pass else corrected_again(k) for k in range(n)]
    for k in range(n):
        if flagged[k]:
            entries[k]["support"] = False
    last = {k: k for k in range(n)}
    taken = [False] * n
    k = 0
    while k + 1 < n:
        if "x" in flags[k][0] and flagged[k] and not taken[k]:
            last[k] = k + 1
            taken[k] = taken[k + 1] = True
            k += 2
            continue
        k += 1
    a = 0
    while a < n:
        if taken[a] or not flagged[a]:
            a += 1
            continue
        b = a
        while b < n and not taken[b] and flagged[b]:
            b += 1
        last.update(group_run(v, med, a, b))
        a = b
    changed = False
    out, replace = [], []
    k = 0
    while k < n:
        e = dict(entries[k])
        classes_k = flags[k][0]
        if last[k] > k:
            for j in range(k + 1, last[k] + 1):
                e["value"] += entries[j]["value"]
            e["last"] = entries[last[k]]["last"]
            e["support"] = False
            e["corrected"] = True
            mark(actions, e, MERGED)
            out.append(e)
            replace.append(False)
            changed = True
            k = last[k] + 1
            continue
        if "m" in classes_k and flagged[k]:
            e["value"] /= 2.0
            e["support"] = False
            e["corrected"] = True
            mark(actions, e, SPLIT)
            out += [e, dict(e)]
            replace += [False, False]
            changed = True
            k += 1
            continue
        replaced = flagged[k] and (any(c in classes_k for c in "els") or flags[k][1])
        changed = changed or replaced
        out.append(e)
        replace.append(replaced or e["interpolated"])
        k += 1
    values = interpolate([e["value"] for e in out], replace, [e["support"] for e in out])
    if values is None:
        return None
    for k, e in enumerate(out):
        e["value"] = values[k]
        if replace[k]:
            e["corrected"] = e["interpolated"] = True
            mark(actions, e, INTERPOLATED)
    return out, changed


def pass_flags(values, first=None):
    """Per entry: (classes, out of range, any flag)."""
    _, cls = classes(np.array(values))
    rules = rule_flags(values)
    return [(c if c != "-" else "", r[0], c != "-" or r[0] or r[1]) for c, r in zip(cls, rules)]


def correct_auto(rr):
    n = len(rr)
    flags = pass_flags(list(rr))
    entries = [dict(value=float(rr[i]), first=i, last=i, support=not flags[i][2],
                    corrected=False, interpolated=False) for i in range(n)]
    actions = [KEPT] * n
    for p in range(1, MAX_PASSES + 1):
        done = auto_pass(entries, flags, p == 1, actions)
        if done is None or len(done[0]) < 2:
            return "refused too few"
        entries, changed = done
        if not changed:
            break
        flags = pass_flags([e["value"] for e in entries])
        again = [k for k in range(len(entries)) if not entries[k]["corrected"]
                 and (flags[k][0] or flags[k][1])
                 and ((k > 0 and entries[k - 1]["corrected"])
                      or (k + 1 < len(entries) and entries[k + 1]["corrected"]))]
        if not again:
            break
        if p == MAX_PASSES:
            return "refused not settled"
    return np.array([e["value"] for e in entries])


def correct_threshold(rr, limit_ms, scaled, units_per_second):
    med = rolling(rr, MEDIAN_WINDOW, np.median)
    limit = limit_ms * units_per_second / 1000.0
    if scaled:
        limit *= np.mean(rr) / units_per_second
    flags = pass_flags(list(rr))
    replace = [bool(abs(rr[i] - med[i]) > limit) or flags[i][1] for i in range(len(rr))]
    support = [not flags[i][2] and not replace[i] for i in range(len(rr))]
    values = interpolate([float(v) for v in rr], replace, support)
    return "refused too few" if values is None else np.array(values)


def dense(rng, rr):
    """Artefacts too dense for the classes alone: a detection at 0.4 of
    every tenth interval, a missed beat in every sixth, and bursts of three
    1 ms detections every 150 beats."""
    split, missed, burst = [], [], []
    for i, v in enumerate(rr):
        split += [0.4 * v, 0.6 * v] if i % 10 == 5 else [v]
    i = 0
    while i < len(rr):
        if i % 6 == 5 and i + 1 < len(rr):
            missed.append(rr[i] + rr[i + 1])
            i += 2
        else:
            missed.append(rr[i])
            i += 1
    for i, v in enumerate(rr):
        burst += [v - 3.0, 1.0, 1.0, 1.0] if i % 150 == 75 else [v]
    return [np.array(split), np.array(missed), np.array(burst)]


def check_correction(exe, series_list):
    failures = 0
    methods = [("auto", None, None), ("threshold", 250.0, True), ("threshold", 120.0, False)]
    text = ""
    expected = []
    for name, rr in series_list:
        for method, limit, scaled in methods:
            text += "%s %r %d %d %s\n" % (method, limit or 0.0, 1 if scaled else 0, len(rr), " ".join(repr(float(v)) for v in rr))
            want = correct_auto(rr) if method == "auto" else correct_threshold(rr, limit, scaled, 1000)
            expected.append(("%s %s %s" % (name, method, limit), want))
    done = subprocess.run([exe], input=text.encode(), capture_output=True, check=True)
    lines = done.stdout.decode().split("\n")
    for (label, want), line in zip(expected, lines):
        if isinstance(want, str) or line.startswith("refused"):
            if isinstance(want, str) != line.startswith("refused"):
                failures += 1
                print("%s: %s, numpy %s" % (label, line[:40], want if isinstance(want, str) else "corrected"))
            continue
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
    dense_series = [("%s dense %d" % (name, k), d) for name, rr in real[:2]
                     for k, d in enumerate(dense(rng, rr))]
    failures += check_correction(correction_exe, planted + dense_series)
    print("%s" % ("agree" if failures == 0 else "%d disagreements" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
