#!/usr/bin/python3
"""Checks the WFDB signal reader against numpy on the public ECG records.

The signal files are decoded here again, from the formats' descriptions in
the WFDB Applications Guide (signal(5)), with numpy alone: MIT-BIH record
100 in format 212 (two 12-bit samples in three bytes, the second's high
bits in the middle byte's high nibble) and the LUDB records 1 to 20 in
format 16 (12 interleaved leads of 16-bit little-endian samples). Every
sample of every signal must be equal; the first and last ones are printed,
and each signal's 16-bit sum must be the header's checksum, as the
header's first samples must be its initial values.

Usage: compare_signals_with_numpy.py SIGNAL_DUMP DATA_DIR
"""

import os
import subprocess
import sys

import numpy as np

import public_data


def header_signals(path):
    """The signal lines of a header: (checksum, initial value, name)."""
    lines = [l.strip() for l in open(path, encoding="ascii").read().splitlines()]
    lines = [l for l in lines if l and not l.startswith("#")]
    count = int(lines[0].split()[1])
    out = []
    for line in lines[1:1 + count]:
        f = line.split()
        out.append((int(f[6]), int(f[5]), " ".join(f[8:])))
    return out


def decode_212(path, signals):
    raw = np.fromfile(path, dtype=np.uint8).astype(np.int32).reshape(-1, 3)
    first = raw[:, 0] | ((raw[:, 1] & 0x0F) << 8)
    second = raw[:, 2] | ((raw[:, 1] & 0xF0) << 4)
    stream = np.empty(2 * len(raw), dtype=np.int32)
    stream[0::2], stream[1::2] = first, second
    stream = np.where(stream >= 2048, stream - 4096, stream)
    return stream.reshape(-1, signals)


def decode_16(path, signals):
    return np.fromfile(path, dtype="<i2").astype(np.int32).reshape(-1, signals)


def dumped(dump, hea, dat, signal):
    out = subprocess.run([dump, hea, dat, str(signal)], capture_output=True, check=True).stdout
    return np.frombuffer(out, dtype="<i4")


def check(dump, hea, dat, decode, failures):
    signals = header_signals(hea)
    expected = decode(dat, len(signals))
    for s, (checksum, initial, name) in enumerate(signals):
        got = dumped(dump, hea, dat, s)
        where = f"{os.path.basename(dat)} signal {s} ({name})"
        if got.shape != expected[:, s].shape or not np.array_equal(got, expected[:, s]):
            failures.append(f"{where}: samples differ from numpy's")
            continue
        total = int(expected[:, s].astype(np.int64).sum()) & 0xFFFF
        if total != checksum & 0xFFFF:
            failures.append(f"{where}: numpy's sum {total} is not the checksum {checksum}")
        if expected[0, s] != initial:
            failures.append(f"{where}: first sample {expected[0, s]}, initial value {initial}")
        yield where, got


def main():
    dump, data = sys.argv[1], public_data.require(sys.argv[2])
    ecg = os.path.join(data, "ecg")
    failures = []
    for where, got in check(dump, os.path.join(ecg, "100.hea"), os.path.join(ecg, "100.dat"),
                            decode_212, failures):
        print(f"{where}: {len(got)} samples, first {got[:3].tolist()}, last {got[-3:].tolist()}")
    count = 0
    for n in range(1, 21):
        base = os.path.join(ecg, "ludb", str(n))
        count += sum(1 for _ in check(dump, base + ".hea", base + ".dat", decode_16, failures))
    print(f"LUDB 1-20: {count} signals equal to numpy's")
    if count != 240:
        failures.append(f"LUDB: {count} signals compared, 240 expected")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
