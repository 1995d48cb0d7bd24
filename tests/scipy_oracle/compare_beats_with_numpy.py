#!/usr/bin/python3
"""Checks the beats vesk-resample writes (--write-beats) with numpy alone.

MIT-BIH record 100 with its beats detected: the CSV (sample,time_s) and the
WFDB annotation file in the MIT format, which is decoded here from the
format's description in the WFDB Applications Guide (annot(5)): 16-bit
little-endian words, the code in the top 6 bits and the step since the
annotation before in the low 10; code 59 (SKIP) followed by a 32-bit step,
its high 16 bits first; 63 (AUX) followed by its bytes; a word of 0 at the
end. Its annotations must be the CSV's samples, each an N (code 1); each
time_s must be the sample over 360 Hz, to the last bit.

r01.edf with its QRS annotations: its EDF+ annotation signal is decoded
here from the EDF+ description (Kemp and Olivan 2003: each data record's
samples of the "EDF Annotations" signal are bytes of TALs, "+ONSET\x14
TEXT\x14...\x00"), and the onsets of the texts "QRS" must be the CSV's
time_s, as decimal numbers, exactly.

Usage: compare_beats_with_numpy.py VESK_RESAMPLE DATA_DIR
"""

import csv
import os
import subprocess
import sys
import tempfile
from decimal import Decimal

import numpy as np

import public_data


def run(exe, folder, args):
    done = subprocess.run([exe, "--unit", "auto", "--rate", "4", "-o",
                           os.path.join(folder, "out.txt")] + args, capture_output=True)
    if done.returncode != 0:
        sys.exit(f"vesk-resample {' '.join(args)} failed:\n{done.stderr.decode()}")


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["sample", "time_s"], rows[0]
    return rows[1:]


def decode_mit(path):
    words = np.fromfile(path, dtype="<u2").astype(np.int64)
    codes, steps = words >> 10, words & 0x3FF
    out, time, k = [], 0, 0
    while True:
        code, step = int(codes[k]), int(steps[k])
        k += 1
        if code == 0 and step == 0:
            return out
        if code == 59:
            wide = (int(words[k]) << 16) | int(words[k + 1])
            time += wide - (1 << 32) if wide >= 1 << 31 else wide
            k += 2
        elif code == 63:
            k += (step + 1) // 2
        elif code < 59:
            time += step
            out.append((time, code))


def edf_qrs_onsets(path):
    data = open(path, "rb").read()
    signals = int(data[252:256])
    field = lambda at, width: [data[at + i * width: at + (i + 1) * width].decode("ascii").strip()
                               for i in range(signals)]
    labels = field(256, 16)
    per_record = [int(v) for v in field(256 + signals * 216, 8)]
    records = int(data[236:244])
    header = 256 * (signals + 1)
    record_bytes = 2 * sum(per_record)
    k = labels.index("EDF Annotations")
    start = 2 * sum(per_record[:k])
    onsets = []
    for r in range(records):
        at = header + r * record_bytes + start
        tals = data[at:at + 2 * per_record[k]]
        for tal in tals.split(b"\x00"):
            if not tal:
                continue
            parts = tal.split(b"\x14")
            onset = parts[0].split(b"\x15")[0].decode("ascii")
            for text in parts[1:]:
                if text == b"QRS":
                    onsets.append(Decimal(onset))
    return onsets


def main():
    exe, data = sys.argv[1], public_data.require(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        hea = os.path.join(data, "ecg", "100.hea")
        run(exe, folder, ["--beats", "detect", "--write-beats", os.path.join(folder, "b.csv"), hea])
        run(exe, folder, ["--beats", "detect", "--write-beats", os.path.join(folder, "b.det"), hea])
        rows = read_csv(os.path.join(folder, "b.csv"))
        samples = [int(s) for s, _ in rows]
        times = [float(t) for _, t in rows]
        mit = decode_mit(os.path.join(folder, "b.det"))
        if [s for s, _ in mit] != samples:
            failures.append("100: the MIT file's annotations are not the CSV's samples")
        if any(code != 1 for _, code in mit):
            failures.append("100: an annotation of the MIT file is not N")
        if any(t != s / 360.0 for s, t in zip(samples, times)):
            failures.append("100: a time_s is not its sample over 360 Hz")
        print(f"100: {len(samples)} beats, samples {samples[0]} to {samples[-1]}, "
              f"MIT file of {os.path.getsize(os.path.join(folder, 'b.det'))} bytes")

        edf = os.path.join(data, "edf", "r01.edf")
        run(exe, folder, ["--range", "250:1000", "--write-beats", os.path.join(folder, "r.csv"), edf])
        written = [Decimal(t) for _, t in read_csv(os.path.join(folder, "r.csv"))]
        onsets = edf_qrs_onsets(edf)
        if written != onsets:
            failures.append(f"r01: {len(written)} times written, {len(onsets)} QRS onsets, "
                            "not the same")
        print(f"r01: {len(onsets)} QRS onsets, from {onsets[0]} s to {onsets[-1]} s")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
