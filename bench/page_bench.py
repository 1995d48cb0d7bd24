#!/usr/bin/python3
"""Times the page (build/web/vesk.html) in headless Chromium as a person uses it.

  a day: one day-long recording (about 110000 beats, bench_runs.py's
      generator), from choosing the file to its row in the table, the
      page opened afresh for each run (its worker started, as when a person
      opens it and then chooses); the median of --runs;
  40 days: forty day-long recordings chosen at once, until the last row;
      meanwhile the page's main thread is watched by a frame loop (the
      longest gap between two frames: a frozen page would show seconds)
      and the progress text is read (how many different texts it showed),
      and at the end the page's JavaScript heap.

Usage: bench/page_bench.py [--page build/web/vesk.html] [--runs 5] [--chromium PATH]
Needs Debian's chromium and python3-websocket.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "web", "tests"))
import bench_runs  # noqa: E402
from browser import Browser  # noqa: E402

ROWS = "document.querySelectorAll('#summary tbody tr').length"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build/web/vesk.html")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()
    url = "file://" + os.path.abspath(args.page)
    with tempfile.TemporaryDirectory() as tmp:
        days = []
        for k in range(40):
            path = os.path.join(tmp, f"day{k:02}.txt")
            bench_runs.make_recording(path, bench_runs.DAY, seed=k + 1)
            days.append(path)
        b = Browser(chromium=args.chromium)
        try:
            times = []
            for _ in range(args.runs):
                b.open(url)
                b.wait_for("document.getElementById('progress-text').textContent !== ''")
                b.pump(0.5)  # the worker ready, as for a person who then chooses
                start = time.monotonic()
                b.choose_files("#files", days[:1])
                b.wait_for(f"{ROWS} === 1", 60)
                times.append(time.monotonic() - start)
            print(f"a day: choosing the file to its row {statistics.median(times):.2f} s "
                  f"(median of {len(times)}: {', '.join(f'{t:.2f}' for t in times)}; target 1.5 s)")

            b.open(url)
            b.pump(0.5)
            b.evaluate("""window.benchGaps = {longest: 0, last: performance.now(), texts: new Set()};
                (function frame(now) {
                  benchGaps.longest = Math.max(benchGaps.longest, now - benchGaps.last);
                  benchGaps.last = now;
                  benchGaps.texts.add(document.getElementById('progress-text').textContent);
                  requestAnimationFrame(frame);
                })(performance.now())""")
            start = time.monotonic()
            b.choose_files("#files", days)
            b.wait_for(f"{ROWS} === 40", 600)
            total = time.monotonic() - start
            gap = b.evaluate("benchGaps.longest")
            texts = b.evaluate("benchGaps.texts.size")
            heap = b.evaluate("performance.memory ? performance.memory.usedJSHeapSize : 0")
            print(f"40 days: {total:.1f} s to the last row ({total / 40:.2f} s a day); longest "
                  f"frame gap on the page {gap:.0f} ms; {texts} progress texts shown; "
                  f"page heap {heap / 1e6:.0f} MB")
        finally:
            b.close()


if __name__ == "__main__":
    main()
