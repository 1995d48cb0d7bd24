#!/usr/bin/python3
"""Checks the engine against scipy's CubicSpline, which nobody here wrote.

The engine's spline is the cubic spline with a zero second derivative at the
first knot and a first derivative of -1.0 at the last, that is
CubicSpline(x, y, bc_type=((2, 0.0), (1, -1.0))). For seeded random series of
realistic R-R intervals in every unit and rate, the sample grid is rebuilt
here from its definition, and the engine's instants, knot slopes and
resampled values must agree with scipy to a relative error of 1e-9.

Usage: compare_with_scipy.py PATH_TO_RESAMPLE_DUMP [--cases N] [--seed S]
"""

import argparse
import math
import subprocess
import sys

import numpy as np
from scipy.interpolate import CubicSpline

UNITS = {1: 1.0, 100: 100.0, 1000: 1000.0}  # units per second
RATES = (1, 2, 4)
TOLERANCE = 1e-9


def make_cases(rng, count):
    cases = []
    for k in range(count):
        u = (1, 100, 1000)[k % 3]
        f = RATES[(k // 3) % 3]
        n = int(rng.integers(2, 400)) if k % 7 else int(rng.integers(2, 6))
        mean_s = rng.uniform(0.45, 1.3)  # 46 to 133 beats a minute
        rr_s = np.clip(mean_s + rng.normal(0, 0.06, n), 0.3, 2.0)
        # Round as recordings store them: ms whole, cs whole, s to 3 digits.
        digits = {1: 3, 100: 0, 1000: 0}[u]
        rr = np.round(rr_s * UNITS[u], digits)
        cases.append((u, f, rr))
    return cases


def expected_grid(rr, u, f):
    beats = np.cumsum(rr)  # a sequential running sum, like the engine's
    span = beats[-1] - beats[0]
    m = int(math.trunc(span)) * f // u
    if m < 1:
        return beats, m, np.array([])
    step = span / (m - 1) if m > 1 else math.inf
    with np.errstate(invalid="ignore"):  # m = 1: 0 * inf, as in the engine
        instants = np.arange(m, dtype=float) * step + beats[0]
    return beats, m, instants


def relative_error(a, b):
    scale = np.maximum(np.abs(b), 1.0)
    return np.max(np.abs(a - b) / scale) if len(a) else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=20261230)
    args = parser.parse_args()

    rng = np.random.default_rng(args.seed)
    cases = make_cases(rng, args.cases)
    request = "".join(
        f"{u} {f} {len(rr)} " + " ".join(repr(float(v)) for v in rr) + "\n" for u, f, rr in cases
    )
    reply = subprocess.run([args.tool], input=request, capture_output=True, text=True, check=True)
    lines = iter(reply.stdout.splitlines())

    failures = 0
    compared = 0
    worst = 0.0
    for index, (u, f, rr) in enumerate(cases):
        outcome, m = map(int, next(lines).split())
        got = np.array([[float(x) for x in next(lines).split()] for _ in range(m)]).reshape(m, 2)
        knots = np.array([[float(x) for x in next(lines).split()] for _ in range(len(rr) if m else 0)])
        beats, expected_m, instants = expected_grid(rr, u, f)
        label = f"case {index} (u={u}, f={f}, n={len(rr)})"
        if expected_m < 1:
            if outcome == 0:
                print(f"{label}: engine computed {m} samples, expected a refusal")
                failures += 1
            continue
        if outcome != 0 or m != expected_m:
            print(f"{label}: outcome {outcome}, m={m}; expected m={expected_m}")
            failures += 1
            continue

        spline = CubicSpline(beats, rr, bc_type=((2, 0.0), (1, -1.0)))
        want = spline(instants)
        want[-1] = rr[-1]  # the last value is the last knot's by rule
        if m == 1:
            # One sample: the instant is 0 * inf + T[0], not a number, and
            # the single value is the last knot's.
            if not (math.isnan(got[0, 0]) and got[0, 1] == rr[-1]):
                print(f"{label}: single sample {got[0]!r}, expected (nan, {rr[-1]!r})")
                failures += 1
            compared += 1
            continue
        errors = {
            "instants": relative_error(got[:, 0], instants),
            "values": relative_error(got[1:-1, 1], want[1:-1]) if m > 2 else 0.0,
            "slopes": relative_error(knots[:, 1], spline(beats, 1)),
        }
        if got[-1, 1] != rr[-1] or got[0, 1] != rr[0]:
            print(f"{label}: end values {got[0, 1]!r}, {got[-1, 1]!r} are not the knots' values")
            failures += 1
        for what, error in errors.items():
            worst = max(worst, error)
            if not error <= TOLERANCE:
                print(f"{label}: {what} differ from scipy by {error:.3g} (relative)")
                failures += 1
        compared += 1

    print(f"compared {compared} series with scipy {__import__('scipy').__version__}; "
          f"worst relative error {worst:.3g}")
    if compared < len(cases) // 2:
        print("too few series were comparable; the generator is broken")
        failures += 1
    print("agreement with scipy" if not failures else f"{failures} disagreements with scipy")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
