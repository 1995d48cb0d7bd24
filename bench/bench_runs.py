"""What the benchmarks that time whole vesk-resample processes share: the
programs' check, the generated recordings, the pinning to one CPU, the peak
memory of a run and the digest of the files it wrote."""

import hashlib
import os
import random
import shutil
import subprocess
import sys

PINNED = ["taskset", "-c", "0"]
TIME = "/usr/bin/time"
DAY = 86400


def make_recording(path, seconds, seed=1):
    """Writes whole-millisecond R-R intervals around 785 ms (a normal spread
    of 45 ms, at least 350) up to `seconds` of recording; returns the count."""
    rng = random.Random(seed)
    total, beats = 0, []
    while total < seconds * 1000:
        ms = max(350, int(785 + rng.gauss(0, 45)))
        beats.append(ms)
        total += ms
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(map(str, beats)) + "\n")
    return len(beats)


def peak_rss(cmd, tmp):
    """Runs cmd under GNU time; returns its peak RSS in bytes.

    Not from this process's wait4: a child started from here carries this
    interpreter's peak into its own, as the kernel keeps the larger of the
    two across exec. GNU time is small, so its child's peak is the
    program's."""
    report = os.path.join(tmp, "peak.txt")
    done = subprocess.run([TIME, "-f", "%M", "-o", report] + cmd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd[:8])} ...\n{done.stderr.decode()[-2000:]}")
    with open(report) as f:
        return int(f.read().split()[-1]) * 1024


def require_programs(*exes, tools=("taskset",)):
    """Ends the script, naming what is missing, unless every vesk-resample
    given (None for one not asked for) and every tool is there."""
    for exe in filter(None, exes):
        if not os.access(exe, os.X_OK):
            sys.exit(f"{exe}: not found; build first (make build) or pass --exe")
    for tool in tools:
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found")


def digest(*folders):
    """One hash of the names and bytes of the files in `folders`, in order."""
    h = hashlib.sha256()
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            h.update(name.encode())
            with open(os.path.join(folder, name), "rb") as f:
                h.update(f.read())
    return h.hexdigest()
