#!/usr/bin/python3
"""Times a day's two-lead Holter ECG from its file to every figure.

Makes, in a temporary folder, a 24-hour record of two leads at 360 Hz in
format 212 (31,200,000 frames, 93.6 MB) by tiling MIT-BIH record 100's
signal file 48 times, with a header whose length and checksums are those of
the tiles, then runs, interleaved and several times each, every run writing
new files:

  vesk-resample --unit auto --rate 4 --no-sync -o OUT holter.hea
      the ECG read in blocks, its R peaks detected in lead MLII, the
      intervals flagged, classified and resampled;
  the same with --summary S.csv --spectrum S.json --plot P.png
      every figure besides: the summary's (time domain, bands, Poincare,
      sample entropy, DFA), the spectrum, and the picture with its ECG
      strips (the channel read a second time for the most flagged one);

each on all CPUs and pinned to one (taskset -c 0), timed as a whole process
(start to exit, wall clock), and the peak resident memory of each mode in a
run of its own under GNU time. Prints the medians, the targets (every
figure in at most 2 s on all CPUs and 4 s on one, the memory at most twice
the signal file) and whether each is met.

Usage: bench/holter_bench.py [--exe build/dev/cli/vesk-resample] [--runs 5]
                             [--data FOLDER]
--data is the public data (by default VESK_DATA_DIR, else the folder the
build of --exe was configured with).
Needs taskset (util-linux) and GNU time.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import PINNED, peak_rss

TILES = 48  # 30 min 5 s each: 24 h 4 min
FRAMES = 650000  # of record 100
# Record 100's checksums of its two signals (its header): the sum of the
# samples, 16 bits, which a tiling multiplies.
CHECKSUMS = (-22131, 20052)
TARGET_ALL, TARGET_ONE, TARGET_MEMORY = 2.0, 4.0, 2.0


def data_folder(exe):
    """The public data: VESK_DATA_DIR, else the folder the build of `exe`
    was configured with (its CMakeCache.txt), else ../shared/data."""
    if os.environ.get("VESK_DATA_DIR"):
        return os.environ["VESK_DATA_DIR"]
    cache = os.path.join(os.path.dirname(os.path.dirname(exe)), "CMakeCache.txt")
    try:
        with open(cache) as f:
            for line in f:
                if line.startswith("VESK_DATA_DIR:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "../shared/data"


def make_holter(folder, data):
    source = os.path.join(data, "ecg", "100.dat")
    with open(source, "rb") as f:
        tile = f.read()
    dat = os.path.join(folder, "holter.dat")
    with open(dat, "wb") as f:
        for _ in range(TILES):
            f.write(tile)

    def signed16(v):
        v %= 65536
        return v - 65536 if v >= 32768 else v

    a, b = (signed16(c * TILES) for c in CHECKSUMS)
    hea = os.path.join(folder, "holter.hea")
    with open(hea, "w", newline="\n") as f:
        f.write(f"holter 2 360 {FRAMES * TILES}\n"
                f"holter.dat 212 200 11 1024 995 {a} 0 MLII\n"
                f"holter.dat 212 200 11 1024 1011 {b} 0 V5\n")
    return hea, os.path.getsize(dat)


def command(exe, hea, folder, figures):
    cmd = [exe, "--unit", "auto", "--rate", "4", "--no-sync",
           "-o", os.path.join(folder, "out.txt")]
    if figures:
        cmd += ["--summary", os.path.join(folder, "s.csv"),
                "--spectrum", os.path.join(folder, "s.json"),
                "--plot", os.path.join(folder, "p.png")]
    return cmd + [hea]


def run(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{done.stderr.decode()[-2000:]}")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", default="build/dev/cli/vesk-resample")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    args.data = args.data or data_folder(exe)
    with tempfile.TemporaryDirectory(prefix="vesk-holter-") as folder:
        hea, size = make_holter(folder, args.data)
        modes = [(name, figures, pinned)
                 for name, figures in (("the intervals", False), ("every figure", True))
                 for pinned in (False, True)]
        times = {m: [] for m in modes}
        for _ in range(args.runs):
            for m in modes:
                name, figures, pinned = m
                cmd = command(exe, hea, folder, figures)
                times[m].append(run(PINNED + cmd if pinned else cmd))
        print(f"A day's two-lead Holter ECG: {FRAMES * TILES} frames at 360 Hz, "
              f"{size / 1e6:.1f} MB in format 212, R peaks detected in MLII "
              f"(medians of {args.runs})")
        for m in modes:
            name, figures, pinned = m
            print(f"  {name:14s} {'one CPU' if pinned else 'all CPUs':8s} "
                  f"{statistics.median(times[m]):6.3f} s")
        for name, figures in (("the intervals", False), ("every figure", True)):
            peak = peak_rss(command(exe, hea, folder, figures), folder)
            print(f"  {name:14s} peak memory {peak / 1e6:6.1f} MB, "
                  f"{peak / size:.2f} times the signal file")
        every_all = statistics.median(times[("every figure", True, False)])
        every_one = statistics.median(times[("every figure", True, True)])
        peak = peak_rss(command(exe, hea, folder, True), folder)
        for what, value, limit, unit in (("all CPUs", every_all, TARGET_ALL, " s"),
                                         ("one CPU", every_one, TARGET_ONE, " s"),
                                         ("memory", peak / size, TARGET_MEMORY, "x the file")):
            verdict = "met" if value <= limit else "NOT MET"
            print(f"  target, every figure, {what}: at most {limit:g}{unit}: {verdict}")


if __name__ == "__main__":
    main()
