#!/usr/bin/python3
"""Holds the figures' code to maths/: no call of the C library's elementary
functions there.

Usage: check_maths_calls.py [ROOT]    (ROOT: the checkout, by default two
folders above this script)

The C libraries of the builds (glibc, mingw-w64's runtime, musl in the
page) round sin, cos, exp, log and the others differently in the last bit,
so a figure computed with them differs from one build to the next; maths/
has the functions the figures use, the same bits everywhere. This check
reads the code of the rooms that compute or carry figures (ROOMS below; not
their tests/ or fuzz/ folders, whose references may use the C library) and
names every call of such a function, std:: or not, and every use of one as
a value (std::exp passed to an algorithm), outside comments and string
literals. sqrt, fma, floor, fabs and the other exactly rounded functions
are not among them.

Prints FILE:LINE: what it found, one line each, and exits 1 when there is
one; 0 and nothing printed otherwise.
"""

import os
import re
import subprocess
import sys

ROOMS = ("engine", "spectrum", "pipeline", "writers", "formats", "files")
TEST_FOLDERS = ("tests", "fuzz")
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp")

# The C library's functions whose results are not exactly rounded, with
# their float and long double names; and what maths/ has in their place.
FUNCTIONS = """
sin cos tan asin acos atan atan2 sinh cosh tanh asinh acosh atanh
exp exp2 expm1 exp10 log log1p log2 log10 logb pow cbrt hypot
erf erfc tgamma lgamma sincos
""".split()
INSTEAD = {"sin": "maths::Sin", "cos": "maths::Cos", "atan2": "maths::Atan2",
           "asin": "maths::Asin", "exp": "maths::Exp", "log": "maths::Log",
           "log2": "maths::Log2", "log10": "maths::Log10"}
NAMES = "|".join(sorted(FUNCTIONS, key=len, reverse=True))
# A call of the name (with f or l): bare, not a member (. or ->) nor part of
# a longer or another namespace's name; or ::name; and std::name anywhere.
CALL = re.compile(r"(?:(?<![\w.>:])|(?<![\w:])::)(" + NAMES + r")[fl]?\s*\(")
STD_USE = re.compile(r"\bstd::(" + NAMES + r")[fl]?\b")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals replaced by
    spaces (line breaks kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_test_path(path):
    return any(p in TEST_FOLDERS for p in path.split("/")[1:-1])


def list_sources(root):
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard",
             "--"] + [room + "/" for room in ROOMS],
            capture_output=True, check=True).stdout.decode("utf-8", "surrogateescape")
        names = [n for n in out.split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for room in ROOMS:
            for folder, _, files in os.walk(os.path.join(root, room)):
                rel = os.path.relpath(folder, root).replace(os.sep, "/")
                names += [f"{rel}/{f}" for f in files]
    return sorted(n for n in names
                  if n.endswith(SOURCE_SUFFIXES) and n.split("/")[0] in ROOMS
                  and not is_test_path(n) and os.path.isfile(os.path.join(root, n)))


def faults_in(path, text):
    faults = []
    code = blank_comments_and_strings(text)
    for number, line in enumerate(code.split("\n"), 1):
        found = {m.group(1): m.start() for m in CALL.finditer(line)}
        for m in STD_USE.finditer(line):
            found.setdefault(m.group(1), m.start())
        for name, _ in sorted(found.items(), key=lambda item: item[1]):
            instead = INSTEAD.get(name)
            hint = (f"use {instead} (maths/elementary.h)" if instead
                    else "add it to maths/ and use it from there")
            faults.append(f"{path}:{number}: calls the C library's {name}, whose last bit "
                          f"differs between the builds: {hint}")
    return faults


def check(root):
    faults = []
    for source in list_sources(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            faults += faults_in(source, f.read())
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "..", "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} call(s) of the C library's elementary functions in the figures' "
              f"rooms; maths/elementary.h has the ones that give the same bits on every build",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
