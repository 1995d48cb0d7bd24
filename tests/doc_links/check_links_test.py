#!/usr/bin/python3
"""check_links.py on small trees, each with one fault planted or none: a
table of cases, each a set of files and the lines the check must print."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_links.py")

GUIDE = """# Guide

## The `--plot` option: PNG, SVG

## Twice
## Twice

## 日本語の見出し
"""

# (name, {path: text}, the lines expected on standard output)
CASES = [
    ("links that hold", {
        "README.md": "See [the guide](docs/guide.md#the---plot-option-png-svg), [again](docs/guide.md#twice-1),\n"
                     "[a link whose text\ncrosses a line](docs/guide.md#日本語の見出し), [a folder](docs/),\n"
                     "[here](#readme) and [the web](https://example.org/#nothing).\n\n# Readme\n",
        "docs/guide.md": GUIDE,
        # The pointers are written in pieces, so that this file holds none.
        "notes.txt": "A comment pointing at README" ": Readme, and docs/guide.md" ": The `--plot` option.\n",
    }, []),
    ("a missing file", {
        "README.md": "[gone](docs/gone.md)\n",
    }, ["README.md:1: docs/gone.md: no file docs/gone.md"]),
    ("a missing anchor, on its line", {
        "README.md": "one\n\ntwo [x](docs/guide.md#twice-2)\n",
        "docs/guide.md": GUIDE,
    }, ["README.md:3: docs/guide.md#twice-2: no heading #twice-2 in docs/guide.md"]),
    ("an anchor of this file, and a reference definition", {
        "docs/guide.md": GUIDE + "\n[back](#guid)\n\n[ref]: ../README.md\n",
    }, ["docs/guide.md:10: #guid: no heading #guid in docs/guide.md",
        "docs/guide.md:12: ../README.md: no file README.md"]),
    ("links in code are no links", {
        "README.md": "```\n[x](nowhere.md)\n```\n\n`[y](nowhere.md)`\n\n# A heading\n",
    }, []),
    ("a heading inside a code block is no anchor", {
        "README.md": "```sh\n# afterwards\n```\n\n[x](#afterwards)\n",
    }, ["README.md:5: #afterwards: no heading #afterwards in README.md"]),
    ("a pointer to a section that is not there", {
        "README.md": "# Data\n",
        "Makefile": "# see README" ": Data\n# see README" ": Python\n",
    }, ["Makefile:2: README: Python: no heading of README starts so"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        # Not a git checkout: the check walks the folder.
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True,
                              text=True, env=dict(os.environ, GIT_CEILING_DIRECTORIES=root,
                                                  GIT_DIR=os.path.join(root, "no-git")))
        return done.returncode, done.stdout.splitlines()


def main():
    failures = 0
    for name, files, expected in CASES:
        code, lines = run(files)
        if lines != expected or code != (1 if expected else 0):
            failures += 1
            print(f"FAIL {name}: exit {code}, printed {lines}, expected {expected}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
