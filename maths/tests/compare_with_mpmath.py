#!/usr/bin/python3
"""The elementary functions of maths/ against mpmath (Debian's
python3-mpmath), an independent reference at 160 bits and more.

Usage: compare_with_mpmath.py DUMP    (DUMP: the vesk_maths_dump program)

For each function, seeded sweeps over its domain (uniform where the callers
are, log-uniform over every binade, and the hard places: near 1 for the
logarithms, near multiples of pi / 2 and huge arguments for sin and cos,
quotients near 1 and far from it for atan2, near +-1 for asin) are sent to
DUMP, and each result's error is measured in ulps of the exact value. The
test fails if any error reaches the bound the function's source argues
(all below 1 ulp: faithful), or if a special value (C's Annex F: zeros of
either sign, subnormals, the largest doubles, infinities, NaN) is not the
one C gives. It also checks maths/tables.cpp against make_tables.py's
output, byte for byte: the constants are mpmath's too."""

import io
import math
import os
import random
import struct
import subprocess
import sys
from contextlib import redirect_stdout

import mpmath

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import make_tables  # noqa: E402

mpmath.mp.prec = 160

# The bounds argued in the sources (ulps), checked here.
# exp's subnormal results round twice: 0.54 ulp of 53 bits, at most half an
# ulp of the subnormal, and then the last rounding's 0.5.
BOUNDS = {"exp": 0.54, "exp, subnormal": 0.77, "log": 0.65, "log2": 0.7, "log10": 0.7, "sin": 0.7, "cos": 0.7,
          "atan2": 0.65, "asin": 0.65}

INF = math.inf
NAN = math.nan
MAX = sys.float_info.max
TINY = 5e-324
PI = math.pi  # the double nearest pi; pi / 2, pi / 4 are exact halvings of it


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def run(dump, calls):
    """The results of DUMP for [(name, x) or (name, y, x)], as doubles."""
    text = "".join(f"{c[0]} " + " ".join(f"{bits(v):016x}" for v in c[1:]) + "\n" for c in calls)
    done = subprocess.run([dump], input=text.encode(), capture_output=True, check=True)
    out = done.stdout.decode().split()
    assert len(out) == len(calls), (len(out), len(calls))
    return [from_bits(int(h, 16)) for h in out]


def exact(name, args):
    x = mpmath.mpf(args[0])
    if name == "exp":
        return mpmath.exp(x)
    if name == "log":
        return mpmath.log(x)
    if name == "log2":
        return mpmath.log(x, 2)
    if name == "log10":
        return mpmath.log10(x)
    if name in ("sin", "cos"):
        # Enough bits for the reduction of the largest doubles.
        with mpmath.workprec(160 + max(0, int(mpmath.log(abs(x) + 1, 2)))):
            return +(mpmath.sin(x) if name == "sin" else mpmath.cos(x))
    if name == "asin":
        return mpmath.asin(x)
    if name == "atan2":
        return mpmath.atan2(x, mpmath.mpf(args[1]))
    raise ValueError(name)


def ulp(v):
    """The ulp of the doubles around the exact value v."""
    if v == 0:
        return mpmath.ldexp(1, -1074)
    _, e = mpmath.frexp(v)  # 2^(e-1) <= |v| < 2^e
    return mpmath.ldexp(1, max(e - 53, -1074))


def ulp_error(computed, value):
    return abs(mpmath.mpf(computed) - value) / ulp(value)


def log_uniform(rng, low_exponent, high_exponent):
    """A double with a random significand in a random binade."""
    e = rng.randint(low_exponent, high_exponent)
    if e < -1022:  # subnormal: 2^-1074 times an integer of e + 1075 bits
        k = e + 1074
        return math.ldexp((1 << k) + rng.getrandbits(k) if k else 1, -1074)
    return math.ldexp(1.0 + rng.getrandbits(52) * 2.0 ** -52, e)


def near_half_pi_multiples(rng, count, top):
    """Doubles within a few ulps of n pi / 2, for n up to `top`."""
    out = []
    for _ in range(count):
        n = rng.randint(1, top)
        v = float(mpmath.mpf(n) * mpmath.pi / 2)
        for _ in range(rng.randint(-3, 3) % 7):
            v = math.nextafter(v, INF if rng.random() < 0.5 else -INF)
        out.append(v)
    return out


def sweeps(rng, scale=5):
    """(name, args) of every sweep; `scale` times the counts written."""
    calls = []
    u = rng.uniform

    def add(name, values):
        calls.extend((name, v) for v in values)

    # exp: the figures' arguments (the Lomb-Scargle Gaussian), every binade,
    # the whole finite range, and the subnormal results.
    add("exp", [u(-250.0, 0.0) for _ in range(3000 * scale)])
    add("exp", [u(-1.0, 1.0) for _ in range(2000 * scale)])
    add("exp", [s * log_uniform(rng, -60, 9) for s in (1, -1) for _ in range(1500 * scale)])
    add("exp", [u(-745.2, 709.78) for _ in range(3000 * scale)])
    add("exp", [u(-745.2, -708.0) for _ in range(1000 * scale)])
    # The logarithms: every binade (subnormals too), near 1, whole numbers.
    for name in ("log", "log2", "log10"):
        add(name, [log_uniform(rng, -1074, 1023) for _ in range(3000 * scale)])
        add(name, [1.0 + u(-0.07, 0.07) for _ in range(2000 * scale)])
        add(name, [1.0 + rng.randint(-2 ** 20, 2 ** 20) * 2.0 ** -52 for _ in range(500 * scale)])
        add(name, [float(rng.randint(1, 10 ** 6)) for _ in range(1000 * scale)])
        add(name, [u(0.5, 2.0) for _ in range(1500 * scale)])
    add("log2", [2.0 ** k for k in range(-1074, 1024)])
    add("log10", [10.0 ** k for k in range(-307, 309)])
    # sin and cos: the callers' arguments (windows, twiddles, AR phases),
    # every binade, near multiples of pi / 2, and huge ones.
    for name in ("sin", "cos"):
        add(name, [u(-2 * PI, 2 * PI) for _ in range(4000 * scale)])
        add(name, [u(-PI / 4, PI / 4) for _ in range(2000 * scale)])
        add(name, [s * log_uniform(rng, -40, 19) for s in (1, -1) for _ in range(1500 * scale)])
        add(name, [log_uniform(rng, 20, 1023) for _ in range(1000 * scale)])
        add(name, near_half_pi_multiples(rng, 1500 * scale, 2 ** 10))
        add(name, near_half_pi_multiples(rng, 1500 * scale, 2 ** 19))
        add(name, near_half_pi_multiples(rng, 300 * scale, 2 ** 60))
        add(name, [6381956970095103.0 * 2.0 ** 797, float(mpmath.mpf(29) * mpmath.pi / 2),
                   PI / 2, PI, 3 * PI / 2, 2 * PI, PI / 4, MAX, -MAX])
    # atan2: every quadrant, quotients near 1, far from it, and extremes.
    signs = (1, -1)
    calls.extend(("atan2", rng.choice(signs) * u(0, 10), rng.choice(signs) * u(0, 10))
                 for _ in range(4000 * scale))
    calls.extend(("atan2", rng.choice(signs) * log_uniform(rng, -1074, 1023),
                  rng.choice(signs) * log_uniform(rng, -1074, 1023)) for _ in range(4000 * scale))
    for _ in range(3000 * scale):
        x = log_uniform(rng, -1000, 1000)
        calls.append(("atan2", rng.choice(signs) * x * (1 + u(-0.01, 0.01)), rng.choice(signs) * x))
    for _ in range(2000 * scale):
        x = log_uniform(rng, -500, 500)
        calls.append(("atan2", x * log_uniform(rng, -80, 0), rng.choice(signs) * x))
    # asin: the callers' (the smoothness priors' cut-off: small), the whole
    # domain, and near +-1.
    add("asin", [u(0.0, 0.2) for _ in range(2000 * scale)])
    add("asin", [u(-1.0, 1.0) for _ in range(3000 * scale)])
    add("asin", [rng.choice(signs) * (1.0 - log_uniform(rng, -53, -1)) for _ in range(2000 * scale)])
    add("asin", [rng.choice(signs) * log_uniform(rng, -60, -1) for _ in range(1000 * scale)])
    return calls


# Annex F's special values, and the edges of each domain: (name, args, result).
SPECIALS = [
    ("exp", (0.0,), 1.0), ("exp", (-0.0,), 1.0), ("exp", (INF,), INF), ("exp", (-INF,), 0.0),
    ("exp", (NAN,), NAN), ("exp", (TINY,), 1.0), ("exp", (-TINY,), 1.0),
    ("exp", (709.782712893384,), 1.7976931348622732e308), ("exp", (709.7827128933841,), INF),
    ("exp", (MAX,), INF), ("exp", (-MAX,), 0.0), ("exp", (-746.0,), 0.0),
    ("exp", (-745.1332191019411,), TINY), ("exp", (1.0,), math.e),
    ("log", (0.0,), -INF), ("log", (-0.0,), -INF), ("log", (-1.0,), NAN), ("log", (-INF,), NAN),
    ("log", (-TINY,), NAN), ("log", (INF,), INF), ("log", (NAN,), NAN), ("log", (1.0,), 0.0),
    ("log", (TINY,), -744.4400719213812), ("log", (MAX,), 709.782712893384),
    ("log2", (0.0,), -INF), ("log2", (-2.0,), NAN), ("log2", (INF,), INF), ("log2", (1.0,), 0.0),
    ("log2", (TINY,), -1074.0), ("log2", (8.0,), 3.0), ("log2", (0.5,), -1.0),
    ("log10", (0.0,), -INF), ("log10", (-0.0,), -INF), ("log10", (-10.0,), NAN),
    ("log10", (INF,), INF), ("log10", (NAN,), NAN), ("log10", (1.0,), 0.0),
    ("sin", (0.0,), 0.0), ("sin", (-0.0,), -0.0), ("sin", (TINY,), TINY), ("sin", (-TINY,), -TINY),
    ("sin", (1e-300,), 1e-300), ("sin", (INF,), NAN), ("sin", (-INF,), NAN), ("sin", (NAN,), NAN),
    ("cos", (0.0,), 1.0), ("cos", (-0.0,), 1.0), ("cos", (TINY,), 1.0), ("cos", (INF,), NAN),
    ("cos", (-INF,), NAN), ("cos", (NAN,), NAN),
    ("asin", (0.0,), 0.0), ("asin", (-0.0,), -0.0), ("asin", (TINY,), TINY),
    ("asin", (1.0,), PI / 2), ("asin", (-1.0,), -PI / 2), ("asin", (1.0000000000000002,), NAN),
    ("asin", (-2.0,), NAN), ("asin", (INF,), NAN), ("asin", (NAN,), NAN),
]
for s in (1.0, -1.0):
    z = math.copysign(0.0, s)
    SPECIALS += [
        ("atan2", (z, 0.0), z), ("atan2", (z, -0.0), s * PI), ("atan2", (z, -3.0), s * PI),
        ("atan2", (z, 3.0), z), ("atan2", (z, -INF), s * PI), ("atan2", (z, INF), z),
        ("atan2", (s * 2.0, 0.0), s * PI / 2), ("atan2", (s * 2.0, -0.0), s * PI / 2),
        ("atan2", (s * 2.0, -INF), s * PI), ("atan2", (s * 2.0, INF), z),
        ("atan2", (s * INF, 5.0), s * PI / 2), ("atan2", (s * INF, -5.0), s * PI / 2),
        ("atan2", (s * INF, -INF), s * 2.356194490192345), ("atan2", (s * INF, INF), s * PI / 4),
        ("atan2", (s * 1.0, 1.0), s * PI / 4), ("atan2", (s * 1.0, -1.0), s * 2.356194490192345),
        ("atan2", (s * TINY, MAX), z), ("atan2", (s * MAX, TINY), s * PI / 2),
        ("atan2", (s * TINY, -MAX), s * PI), ("atan2", (s * 1e-300, 1e10), s * 1e-310),
    ]
SPECIALS += [("atan2", (NAN, 1.0), NAN), ("atan2", (1.0, NAN), NAN), ("atan2", (NAN, NAN), NAN)]


def same(a, b):
    if math.isnan(b):
        return math.isnan(a)
    return bits(a) == bits(b)


def check_tables():
    text = io.StringIO()
    with redirect_stdout(text):
        make_tables.main()
    with open(os.path.join(os.path.dirname(HERE), "tables.cpp"), encoding="utf-8") as f:
        compiled = f.read()
    return text.getvalue() == compiled


def main(argv):
    dump = argv[1]
    failures = []
    if not check_tables():
        failures.append("maths/tables.cpp is not what make_tables.py writes: run "
                        "maths/make_tables.py > maths/tables.cpp")

    results = run(dump, [(n,) + a for n, a, _ in SPECIALS])
    for (name, args, expected), got in zip(SPECIALS, results):
        if not same(got, expected):
            failures.append(f"{name}{args} = {got!r}, C gives {expected!r}")

    calls = sweeps(random.Random(20240601))
    results = run(dump, calls)
    worst = {}
    for call, got in zip(calls, results):
        name, args = call[0], call[1:]
        value = exact(name, args)
        if not math.isfinite(got):
            if abs(value) < MAX:
                failures.append(f"{name}{args} = {got!r}, exactly {mpmath.nstr(value, 20)}")
            continue
        err = ulp_error(got, value)
        if name == "exp" and got < 2.0 ** -1022:
            name = "exp, subnormal"
        if name not in worst or err > worst[name][0]:
            worst[name] = (err, args, got, value)
    for name in BOUNDS:
        err, args, got, value = worst[name]
        print(f"{name}: largest error {float(err):.4f} ulp at "
              f"{', '.join(repr(a) for a in args)} ({got!r}, exactly {mpmath.nstr(value, 20)})")
        if err >= BOUNDS[name]:
            failures.append(f"{name}: {float(err):.4f} ulp at {args}, above its bound "
                            f"{BOUNDS[name]} ulp")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(SPECIALS)} special values, {len(calls)} sweep arguments: "
          f"{'ok' if not failures else str(len(failures)) + ' failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
