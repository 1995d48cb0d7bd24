#!/usr/bin/python3
"""Writes maths/tables.cpp: the constants of the elementary functions,
each the double nearest to its value (and the double nearest to what is
left, for the pairs), computed by mpmath at 400 bits (2 / pi's 1280 bits at 1344).

Usage: maths/make_tables.py > maths/tables.cpp

The tests (maths/tests/compare_with_mpmath.py) compute every constant
again and compare it with the one compiled in, bit for bit."""

import sys

import mpmath

mpmath.mp.prec = 400


def nearest(v, bits=53):
    """The number nearest to v with `bits` significant bits (ties to even)."""
    if v == 0:
        return mpmath.mpf(0)
    m, e = mpmath.frexp(v)  # v = m 2^e, 1/2 <= |m| < 1
    scaled = mpmath.ldexp(m, bits)
    whole = mpmath.floor(scaled)
    rest = scaled - whole
    if rest > 0.5 or (rest == 0.5 and int(whole) % 2 == 1):
        whole += 1
    return mpmath.ldexp(whole, e - bits)


def multiple_of(v, step):
    """The multiple of step nearest to v."""
    return mpmath.nint(v / step) * step


def hexfloat(v):
    """A C++ hexadecimal floating literal of the double v (exact)."""
    v = mpmath.mpf(v)
    if v == 0:
        return "0x0p+0"
    sign = "-" if v < 0 else ""
    m, e = mpmath.frexp(abs(v))  # 1/2 <= m < 1
    mant = int(mpmath.ldexp(m, 53))  # 53 bits, leading 1
    assert mpmath.ldexp(mant, e - 53) == abs(v), "not a double"
    exponent = e - 1
    frac = mant - (1 << 52)
    if exponent < -1022:
        raise ValueError("subnormal constant")
    return f"{sign}0x1.{frac:013x}p{exponent:+d}"


def pair(v):
    """v as a double and the double nearest to what is left."""
    hi = nearest(v)
    return hi, nearest(v - hi)


def split_bits(v, bits, parts):
    """v as parts of `bits` significant bits each (the last one 53)."""
    out, rest = [], v
    for k in range(parts):
        piece = nearest(rest, bits if k < parts - 1 else 53)
        out.append(piece)
        rest -= piece
    return out


def lines_of(name, comment, values, per_line=2):
    text = [f"// {comment}", f"const double {name}[{len(values)}] = {{"]
    for k in range(0, len(values), per_line):
        text.append("    " + ", ".join(hexfloat(v) for v in values[k:k + per_line]) + ",")
    text.append("};")
    return "\n".join(text)


def main():
    pi = mpmath.pi
    ln2 = mpmath.log(2)
    out = []
    out.append("""// The constants of the elementary functions (maths/elementary.h), each the
// double nearest to its value, and in the pairs the double nearest to what
// is left. Written by maths/make_tables.py with mpmath at 400 bits; do not
// edit by hand (the tests compute every one again).

#include "maths/tables.h"

namespace vesk::maths::tables {
""")
    # exp: ln 2 / 32 in a part of 37 bits (N (L1) exact for |N| < 2^16) and the rest.
    l1 = nearest(ln2 / 32, 37)
    l2 = nearest(ln2 / 32 - l1)
    out.append(f"const double kExpInvStep = {hexfloat(nearest(32 / ln2))};  // 32 / ln 2")
    out.append(f"const double kExpStepHead = {hexfloat(l1)};  // ln 2 / 32, 37 bits")
    out.append(f"const double kExpStepTail = {hexfloat(l2)};  // ln 2 / 32 - kExpStepHead")
    out.append("")
    values = []
    for j in range(32):
        values += list(pair(mpmath.power(2, mpmath.mpf(j) / 32)))
    out.append(lines_of("kExp2Fraction", "2^(j / 32), j = 0 .. 31: head, tail", values))
    out.append("")
    # log: multiples of 2^-42, so that m (ln 2 head) + (ln F head) is exact.
    step = mpmath.ldexp(1, -42)
    head = multiple_of(ln2, step)
    out.append(f"const double kLn2Head = {hexfloat(head)};  // ln 2, a multiple of 2^-42")
    out.append(f"const double kLn2Tail = {hexfloat(nearest(ln2 - head))};  // ln 2 - kLn2Head")
    values = []
    for j in range(129):
        v = mpmath.log(1 + mpmath.mpf(j) / 128)
        h = multiple_of(v, step)
        values += [h, nearest(v - h)]
    out.append(lines_of("kLogTable", "ln(1 + j / 128), j = 0 .. 128: a multiple of 2^-42, the rest",
                        values))
    out.append("")
    for name, v, what in (("kInvLn10", 1 / mpmath.log(10), "1 / ln 10"),
                          ("kInvLn2", 1 / ln2, "1 / ln 2")):
        h, t = pair(v)
        out.append(f"const double {name}Head = {hexfloat(h)};  // {what}")
        out.append(f"const double {name}Tail = {hexfloat(t)};")
    out.append("")
    # sin, cos: pi / 2 in three parts of 33 bits and a fourth of 53, and in
    # two of 43 and a third of 53.
    parts = split_bits(pi / 2, 33, 4)
    out.append(f"const double kTwoOverPi = {hexfloat(nearest(2 / pi))};  // 2 / pi")
    for k, p in enumerate(parts, 1):
        out.append(f"const double kHalfPi{k} = {hexfloat(p)};")
    for k, p in enumerate(split_bits(pi / 2, 43, 3), 1):
        out.append(f"const double kHalfPiShort{k} = {hexfloat(p)};")
    h, t = pair(pi / 2)
    out.append(f"const double kHalfPiHead = {hexfloat(h)};  // pi / 2")
    out.append(f"const double kHalfPiTail = {hexfloat(t)};")
    h, t = pair(pi)
    out.append(f"const double kPiHead = {hexfloat(h)};  // pi")
    out.append(f"const double kPiTail = {hexfloat(t)};")
    out.append("")
    values = []
    for j in range(51):
        c = mpmath.mpf(j) / 64
        values += list(pair(mpmath.sin(c))) + list(pair(mpmath.cos(c)))
    out.append(lines_of("kSinCosTable",
                        "sin(j / 64) head, tail, cos(j / 64) head, tail, j = 0 .. 50", values, 4))
    out.append("")
    values = []
    for j in range(129):
        values += list(pair(mpmath.atan(mpmath.mpf(j) / 128)))
    out.append(lines_of("kAtanTable", "atan(j / 128), j = 0 .. 128: head, tail", values))
    out.append("")
    # 2 / pi in 32-bit pieces: 2 / pi = sum of kTwoOverPiBits[c] 2^(-32 (c + 1)).
    words = []
    with mpmath.workprec(40 * 32 + 64):
        rest = 2 / mpmath.pi
        for c in range(40):
            rest *= 2 ** 32
            w = int(mpmath.floor(rest))
            words.append(w)
            rest -= w
    out.append("// 2 / pi in 32-bit pieces, first bits first: the sum of kTwoOverPiBits[c] 2^(-32 (c + 1)).")
    out.append(f"const std::uint32_t kTwoOverPiBits[{len(words)}] = {{")
    for k in range(0, len(words), 6):
        out.append("    " + ", ".join(f"0x{w:08x}" for w in words[k:k + 6]) + ",")
    out.append("};")
    out.append("")
    out.append("}  // namespace vesk::maths::tables")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
