"""What the module's tests share: the command they hold the module to
(VESK_RESAMPLE, the vesk-resample built beside it), the public recordings
(VESK_DATA_DIR), runs of the command, and files the tests make.

Run by CTest (python/CMakeLists.txt) with PYTHONPATH at the module built in
place; by hand:

    VESK_RESAMPLE=build/dev/cli/vesk-resample PYTHONPATH=python \\
        /usr/bin/python3 -m pytest python/tests

Without the public data the tests that read it are skipped, and with
CI=true they fail, as the other tests of the tree do.
"""

import csv
import io
import os
import struct
import subprocess

import numpy as np
import pytest

import vesk

# The public recordings the numbers are compared on (../shared/data): R-R
# files in ms, a Polar HRM file, the formats' examples.
RECORDINGS = [
    "rest_rri.txt",
    "08012805.txt",
    "14121501.hrm",
    "formats/exercise_rri.hrm",
    "formats/noisy_rri.hrm",
    "formats/rri_multiple_columns_datetime.csv",
    "formats/100.atr",
    "formats/1003.atr",
    "ecg/100",      # a WFDB record with its signal: its annotated beats
    "edf/r01.edf",  # an EDF+ file's QRS annotations
]


def _ci():
    return os.environ.get("CI", "").lower() in ("true", "1", "yes")


@pytest.fixture(scope="session")
def command():
    exe = os.environ.get("VESK_RESAMPLE")
    if not exe or not os.access(exe, os.X_OK):
        pytest.fail("VESK_RESAMPLE must name the vesk-resample to compare with")
    return exe


@pytest.fixture(scope="session")
def data():
    folder = os.environ.get("VESK_DATA_DIR", "")
    if not os.path.isdir(folder):
        message = f"public data not found at {folder!r}: see README (Data)"
        if _ci():
            pytest.fail(message)
        pytest.skip(message)
    return folder


def run(command, *args):
    """The command's exit status, standard output (bytes) and error (text).
    Without the sanitizer's runtime that the interpreter of a sanitized
    build's tests loads first: the command has its own linked in."""
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    done = subprocess.run([command, *args], capture_output=True, env=env)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "surrogateescape")


def table(text):
    """The rows of a summary CSV (bytes) as dicts of its fields' text."""
    reader = csv.DictReader(io.StringIO(text.decode("utf-8-sig"), newline=""))
    return list(reader)


def command_rows(command, paths, *args):
    """The command's summary rows for `paths` with `args` (--unit auto and
    --rate 4 unless they say otherwise), the result of a single input to
    /dev/null so that nothing is written beside it."""
    out = ["-o", os.devnull] if len(paths) == 1 and "--out-dir" not in args else []
    for option, default in (("--unit", "auto"), ("--rate", "4")):
        if option not in args:
            out += [option, default]
    status, stdout, stderr = run(command, "--summary", "-", *out, *args, *paths)
    return status, table(stdout), stderr


def number(text):
    """A summary field as the module gives it: NaN when empty."""
    return float(text) if text != "" else float("nan")


def same(a, b):
    """Equal as doubles, NaN equal to NaN."""
    return (a != a and b != b) or a == b


TEXT_COLUMNS = ("file", "status", "message", "start_time", "unit", "method", "detrend")


def assert_figures(figures, row):
    """The module's figures (vesk.hrv's dict) are the command's summary row
    as it prints them: each number the double its text reads as, NaN for
    an empty field, the settings' text the same."""
    columns = list(row)
    assert list(figures) == columns[columns.index("intervals"):]
    for key, value in figures.items():
        if key in TEXT_COLUMNS:
            assert value == row[key], key
        else:
            assert isinstance(value, float), key
            assert same(value, number(row[key])), (key, value, row[key])


def fit_file(path, intervals_ms, created=None):
    """Writes a FIT file of HRV messages (global 78, field 0: five R-R
    intervals a message in 1/1000 s, 0xFFFF as padding), as a watch with HRV
    logging writes them; with `created` (seconds since 1989-12-31T00:00:00
    UTC) first a file_id message (global 0) whose time_created (field 4,
    uint32) it is."""
    records = bytearray()
    if created is not None:
        records += bytes([0x41, 0, 0]) + struct.pack("<HB", 0, 1) + bytes([4, 4, 0x86])
        records += b"\x01" + struct.pack("<I", created)
    records += bytes([0x40, 0, 0]) + struct.pack("<HB", 78, 1) + bytes([0, 10, 0x84])
    values = list(intervals_ms)
    values += [0xFFFF] * (-len(values) % 5)
    for k in range(0, len(values), 5):
        records += b"\x00" + struct.pack("<5H", *values[k:k + 5])
    header = bytes([14, 0x20]) + struct.pack("<HI", 2132, len(records)) + b".FIT"
    header += struct.pack("<H", _crc(header))
    body = header + bytes(records)
    with open(path, "wb") as f:
        f.write(body + struct.pack("<H", _crc(body)))


def _crc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def series(text):
    """The values of a result file as doubles."""
    return np.array([float(v) for v in text.split()], dtype=np.float64)
