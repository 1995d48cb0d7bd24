#!/usr/bin/python3
"""Seeds for a fuzz target from the public data, made in the build tree
(never in the sources, where only what the project makes belongs).

    public_seeds.py OUT DATA PATTERN=BYTE ...

Every file of the folder DATA whose path relative to it matches PATTERN (a
glob, "formats/*.atr") becomes OUT/NAME-BYTE: the byte BYTE (two hex digits:
the fuzz target's choice of reader or options) and then the file's first
4095 bytes. A missing DATA makes no seeds (CMake has said so already)."""

import fnmatch
import os
import sys

LIMIT = 4095


def main():
    out, data, rules = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    if not os.path.isdir(data):
        return 0
    files = []
    for root, _, names in os.walk(data):
        files += [os.path.relpath(os.path.join(root, n), data).replace(os.sep, "/") for n in names]
    for rule in rules:
        pattern, byte = rule.rsplit("=", 1)
        for name in sorted(fnmatch.filter(files, pattern)):
            with open(os.path.join(data, name), "rb") as f:
                body = f.read(LIMIT)
            seed = os.path.join(out, name.replace("/", "_") + "-" + byte)
            with open(seed, "wb") as f:
                f.write(bytes([int(byte, 16)]) + body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
