#!/usr/bin/python3
"""Times a study's outputs: pictures and spectra of a batch, and the summary's figures.

Generates 40 day-long recordings (as bench/batch_bench.py does: about 110000
beats each), then runs, interleaved and several times each, every run writing
into empty folders:

  vesk-resample --unit ms --rate 4 --out-dir OUT day00.txt ... day39.txt
  vesk-resample --unit ms --rate 4 --out-dir OUT --plot-dir PLOTS --spectrum-dir SPECTRA ...
      each on all CPUs and pinned to one (taskset -c 0), the pictures as PNG;
  vesk-resample --unit ms --rate 4 -o OUT --summary TABLE day00.txt
      and the same with --epochs 300, pinned to one CPU, and with --baseline
      an earlier vesk-resample on the same runs, so that the difference is
      what the summary's newer columns cost.

Each is timed as a whole process (start to exit, wall clock). Prints the
medians, the parallel efficiency of each batch (the one-CPU time divided by
(the all-CPU time x min(CPUs, files))) and the batch with pictures' against
the batch without; and the summary runs against the baseline's. Checks that
the pictures and spectra are the same bytes in every run.

Usage: bench/studies_bench.py [--exe build/dev/cli/vesk-resample] [--runs 3]
                              [--baseline OLD_EXE]
Needs taskset (util-linux), and the drawing module beside the executable.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_runs import DAY, PINNED, digest, make_recording, require_programs

FILES = 40


def empty(folder):
    """An empty folder, so that a run writes new files."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd[:10])} ...\n{done.stderr.decode()[-2000:]}")
    return elapsed



def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(here, "..", "build", "dev", "cli", "vesk-resample"))
    parser.add_argument("--baseline", help="an earlier vesk-resample for the summary's runs")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    require_programs(args.exe, args.baseline)
    exe = os.path.abspath(args.exe)
    cpus = len(os.sched_getaffinity(0))

    with tempfile.TemporaryDirectory(prefix="vesk-studies-") as tmp:
        days = []
        for k in range(FILES):
            path = os.path.join(tmp, "in", f"day{k:02d}.txt")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make_recording(path, DAY, seed=100 + k)
            days.append(path)
        out, plots, spectra = (os.path.join(tmp, name) for name in ("out", "plots", "spectra"))
        table = os.path.join(tmp, "table.csv")

        def batch(pin, figures):
            extra = ["--plot-dir", empty(plots), "--spectrum-dir", empty(spectra)] if figures else []
            return (PINNED if pin else []) + [exe, "--unit", "ms", "--rate", "4", "--out-dir",
                                              empty(out), *extra, *days]

        def summary(program, epochs):
            return PINNED + [program, "--unit", "ms", "--rate", "4", "-o", os.path.join(empty(out), "x.txt"),
                             "--summary", table, *(["--epochs", "300"] if epochs else []), days[0]]

        cases = {
            "40 days, all CPUs": lambda: batch(False, False),
            "40 days, one CPU": lambda: batch(True, False),
            "40 days with pictures and spectra, all CPUs": lambda: batch(False, True),
            "40 days with pictures and spectra, one CPU": lambda: batch(True, True),
            "a day's summary, one CPU": lambda: summary(exe, False),
            "a day's summary in 5-minute epochs, one CPU": lambda: summary(exe, True),
        }
        if args.baseline:
            base = os.path.abspath(args.baseline)
            cases["baseline: a day's summary, one CPU"] = lambda: summary(base, False)
            cases["baseline: a day's summary in 5-minute epochs, one CPU"] = lambda: summary(base, True)
        times = {name: [] for name in cases}
        digests = set()
        for _ in range(args.runs):  # interleaved, so that all see the same machine
            for name, command in cases.items():
                times[name].append(timed(command()))
                if "pictures" in name:
                    digests.add(digest(plots, spectra))
        if len(digests) != 1:
            sys.exit(f"the pictures and spectra differ across runs ({len(digests)} versions)")

        med = statistics.median
        print(f"{FILES} generated day-long recordings; {cpus} CPUs; {args.runs} runs each, interleaved")
        print(f"\n{'':56}{'median':>10}{'best':>10}")
        for name, series in times.items():
            print(f"{name:56}{med(series) * 1e3:>8.1f}ms{min(series) * 1e3:>8.1f}ms")
        print()
        efficiency = {}
        for label, key in (("without", "40 days"), ("with pictures and spectra",
                                                     "40 days with pictures and spectra")):
            one, every = med(times[key + ", one CPU"]), med(times[key + ", all CPUs"])
            efficiency[label] = one / (every * min(cpus, FILES))
            print(f"parallel efficiency {label}: {efficiency[label]:.2f} "
                  f"({one * 1e3:.0f} ms / ({every * 1e3:.1f} ms x {min(cpus, FILES)}))")
        ratio = efficiency["with pictures and spectra"] / efficiency["without"]
        print(f"with pictures and spectra: {ratio:.2f} of the efficiency without (at least 0.90 asked)")
        if args.baseline:
            for key in ("a day's summary, one CPU", "a day's summary in 5-minute epochs, one CPU"):
                now, before = med(times[key]), med(times["baseline: " + key])
                print(f"{key}: {now * 1e3:.1f} ms against the baseline's {before * 1e3:.1f} ms "
                      f"({(now / before - 1) * 100:+.1f} %, at most +10 % asked)")
        print("identical pictures and spectra in every run")


if __name__ == "__main__":
    main()
