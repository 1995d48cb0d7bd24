#!/usr/bin/python3
"""Writes rest_rri.spectrum.txt, the spectrum that the layout's tests draw
for the public recording rest_rri.txt (in VESK_DATA_DIR, by default the
shared/data folder beside the checkout): the band powers, the density and the
Poincare figures that
vesk-resample --spectrum writes, number for number (its shortest texts that
read back as the same doubles).

    /usr/bin/python3 plot/tests/golden/make_spectrum_fixture.py build/dev/cli/vesk-resample

Run it when the spectrum's numbers change, then update the golden SVG files
(see plot/tests/layout_test.cpp).
"""
import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
data = os.environ.get("VESK_DATA_DIR") or os.path.join(here, "..", "..", "..", "..", "shared", "data")
recording = os.path.join(data, "rest_rri.txt")
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.argv[1], "--unit", "ms", "--rate", "4", "-o", os.path.join(tmp, "out.txt"),
                    "--spectrum", os.path.join(tmp, "s.json"), recording],
                   check=True, stderr=subprocess.DEVNULL)
    raw = open(os.path.join(tmp, "s.json")).read()


def array(name):
    return [x.strip() for x in re.search(r'"%s": \[([^\]]*)\]' % name, raw).group(1).split(",")]


def number(name):
    return re.search(r'"%s": ([^,\n]+)' % name, raw).group(1)


with open(os.path.join(here, "rest_rri.spectrum.txt"), "w") as out:
    out.write("# The Welch spectrum of the public recording rest_rri.txt at 4 Hz (the defaults),\n")
    out.write("# as vesk-resample --spectrum writes it: vlf lf hf lf_hf mean_rr_ms sd1_ms sd2_ms,\n")
    out.write("# then frequency power.\n")
    out.write("%s %s %s %s %s %s %s\n" % (number("vlf"), number("lf"), number("hf"), number("lf_hf"),
                                       number("mean_rr_ms"), number("sd1_ms"), number("sd2_ms")))
    for f, p in zip(array("frequency"), array("power")):
        out.write("%s %s\n" % (f, p))
