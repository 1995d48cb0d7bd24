#!/usr/bin/python3
"""Holds every #include of the source tree to the table of ARCHITECTURE.md.

Usage: check_includes.py [ROOT]    (ROOT: the checkout, by default two
folders above this script)

The table between the include-rules markers of ROOT/ARCHITECTURE.md says,
for each room (top-level folder), which other rooms or headers its code may
include, what its tests (files in a tests/ or fuzz/ folder inside it) may
include besides, and which system headers its code may use. The rules of
reading it are written above the table; this script is their one reading.

Prints one line per broken rule, FILE:LINE: what broke, and exits 1 when
there is one; 0 and nothing printed otherwise (2 when the table cannot be
read).
"""

import os
import re
import subprocess
import sys
from dataclasses import dataclass, field

BEGIN = "<!-- include-rules: begin"
END = "<!-- include-rules: end"

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc",
                   ".ipp", ".mm", ".rc")
TEST_FOLDERS = ("tests", "fuzz")

# The C++ standard library (C++23) and its C headers, both spellings.
STANDARD_HEADERS = frozenset("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution
expected filesystem flat_map flat_set format forward_list fstream functional
future generator initializer_list iomanip ios iosfwd iostream istream iterator
latch limits list locale map mdspan memory memory_resource mutex new numbers
numeric optional ostream print queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span spanstream
sstream stack stacktrace stdexcept stdfloat stop_token streambuf string
string_view syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h
setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h
uchar.h wchar.h wctype.h
""".split())

# Streams, files and consoles: what "no I/O" leaves out of the above.
IO_HEADERS = frozenset("""
cstdio stdio.h filesystem fstream iostream istream ostream sstream spanstream
syncstream streambuf ios iosfwd iomanip print
""".split())

# The compiler's vector intrinsics (x86, and ARM's for a port).
INTRINSICS = re.compile(r"^([a-z0-9]*intrin\.h|arm_neon\.h)$")

SYSTEM_RULES = ("any", "standard", "standard, no I/O")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


@dataclass
class Entry:
    path: str              # "engine/", "os/pages.h", "engine/tests/"
    line: int              # of ARCHITECTURE.md
    for_tests: bool        # from the tests' column
    used: bool = False     # by the code its column is for
    used_by_tests: bool = False


@dataclass
class Row:
    room: str
    line: int
    may: list = field(default_factory=list)
    tests_may: list = field(default_factory=list)
    system: str = "any"


class TableError(Exception):
    pass


def parse_entries(cell, line, for_tests, where):
    cell = cell.strip()
    if cell in ("—", "-", ""):
        return []
    entries = []
    for part in cell.split(","):
        m = re.fullmatch(r"\s*`([^`]+)`\s*", part)
        if not m:
            raise TableError(f"{where}:{line}: not an entry in backquotes: {part.strip()!r}")
        entries.append(Entry(m.group(1), line, for_tests))
    return entries


def read_table(architecture):
    """The rows of the table, by room ("engine"), from ARCHITECTURE.md."""
    where = os.path.basename(architecture)
    with open(architecture, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        begin = next(i for i, l in enumerate(lines) if l.startswith(BEGIN))
        end = next(i for i, l in enumerate(lines) if l.startswith(END))
    except StopIteration:
        raise TableError(f"{where}: no include-rules markers around the table")
    rows = {}
    for i in range(begin + 1, end):
        text = lines[i].strip()
        number = i + 1
        if not text.startswith("|") or re.fullmatch(r"[|\s:-]+", text):
            continue
        cells = [c.strip() for c in text.strip("|").split("|")]
        if cells[0] == "room":
            continue
        if len(cells) != 4:
            raise TableError(f"{where}:{number}: a row has four cells, this one {len(cells)}")
        m = re.fullmatch(r"`([A-Za-z0-9_.-]+)/`", cells[0])
        if not m:
            raise TableError(f"{where}:{number}: the room is a top-level folder in backquotes "
                             f"ending in /: {cells[0]!r}")
        room = m.group(1)
        if room in rows:
            raise TableError(f"{where}:{number}: a second row for {room}/ "
                             f"(the first is line {rows[room].line})")
        if cells[3] not in SYSTEM_RULES:
            raise TableError(f"{where}:{number}: system headers are one of "
                             f"{', '.join(SYSTEM_RULES)}, not {cells[3]!r}")
        rows[room] = Row(room, number,
                         parse_entries(cells[1], number, False, where),
                         parse_entries(cells[2], number, True, where),
                         cells[3])
    if not rows:
        raise TableError(f"{where}:{begin + 1}: the table between the markers has no rows")
    return rows


def is_test_path(path):
    """A test header or source: in a tests/ or fuzz/ folder of a room, or in tests/."""
    parts = path.split("/")
    return parts[0] == "tests" or any(p in TEST_FOLDERS for p in parts[1:-1])


def entry_reaches_tests(entry_path):
    parts = entry_path.rstrip("/").split("/")
    return parts[0] == "tests" or any(p in TEST_FOLDERS for p in parts[1:])


def matches(entry_path, target):
    if entry_path.endswith("/"):
        if not target.startswith(entry_path):
            return False
    elif target != entry_path:
        return False
    return not is_test_path(target) or entry_reaches_tests(entry_path)


def list_sources(root):
    """The source files of the checkout, tracked or not (ignored ones left out)."""
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            capture_output=True, check=True).stdout.decode("utf-8", "surrogateescape")
        names = [n for n in out.split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            dirs[:] = [d for d in dirs
                       if not d.startswith(".") and not (rel == "." and d.startswith("build"))]
            names += [os.path.normpath(os.path.join(rel, f)).replace(os.sep, "/") for f in files]
    return sorted(n for n in names
                  if n.endswith(SOURCE_SUFFIXES) and "/" in n
                  and os.path.isfile(os.path.join(root, n)))


def includes_of(text):
    """(line number, '<' or '"', name) of each #include outside comments."""
    in_comment = False
    for number, line in enumerate(text.split("\n"), 1):
        code = ""
        rest = line
        while rest:
            if in_comment:
                close = rest.find("*/")
                if close < 0:
                    rest = ""
                else:
                    in_comment = False
                    rest = rest[close + 2:]
            else:
                opened = rest.find("/*")
                if opened < 0:
                    code += rest
                    rest = ""
                else:
                    code += rest[:opened] + " "
                    in_comment = True
                    rest = rest[opened + 2:]
        m = INCLUDE.match(code)
        if m:
            yield number, m.group(1), m.group(2)


def resolve(root, source, kind, name, rooms):
    """The repository path of a project header, or None for a system header."""
    first = name.split("/")[0]
    if kind == '"':
        if os.path.isfile(os.path.join(root, name)):
            return name
        beside = os.path.normpath(os.path.join(os.path.dirname(source), name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, beside)):
            return beside
        return name if "/" in name and first in rooms else None
    # <engine/x.h> is still ours: angle brackets do not take a header out of the rules.
    if "/" in name and first in rooms and os.path.isfile(os.path.join(root, name)):
        return name
    return None


def system_header_fault(rule, name):
    if rule == "any":
        return None
    if INTRINSICS.match(name):
        return None
    if name not in STANDARD_HEADERS:
        return "only the C++ standard library and the intrinsics headers"
    if rule == "standard, no I/O" and name in IO_HEADERS:
        return "no header of streams, files or consoles (no I/O)"
    return None


def listing(entries):
    return ", ".join(e.path for e in entries) or "no other room"


def check(root):
    """The broken rules, one message each; raises TableError for a bad table."""
    architecture = os.path.join(root, "ARCHITECTURE.md")
    rows = read_table(architecture)
    sources = list_sources(root)
    rooms = set(rows) | {s.split("/")[0] for s in sources}
    faults = []
    unknown = {}
    for source in sources:
        room = source.split("/")[0]
        row = rows.get(room)
        if row is None:
            unknown.setdefault(room, source)
            continue
        test = room != "tests" and is_test_path(source)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, kind, name in includes_of(text):
            where = f"{source}:{number}"
            target = resolve(root, source, kind, name, rooms)
            if target is None:
                fault = None if test else system_header_fault(row.system, name)
                if fault:
                    faults.append(f"{where}: {room}/ includes <{name}>, but its code may include "
                                  f"{fault} (ARCHITECTURE.md:{row.line}: {row.system})")
                continue
            target_room = target.split("/")[0]
            if target_room == room:
                if is_test_path(target) and not test and room != "tests":
                    faults.append(f"{where}: {room}/'s code includes its test header {target} "
                                  f"(test headers are for the tests)")
                continue
            if test and target.startswith("tests/support/"):
                continue
            candidates = row.may + (row.tests_may if test else [])
            entry = next((e for e in candidates if matches(e.path, target)), None)
            if entry is None:
                whose = f"{room}/'s tests" if test else f"{room}/"
                allowed = listing(candidates) + (", tests/support/" if test else "")
                note = " (a test header)" if is_test_path(target) else ""
                faults.append(f"{where}: {whose} may not include {target}{note}: "
                              f"{whose} may include {allowed} (ARCHITECTURE.md:{row.line})")
                continue
            if entry.for_tests or not test:
                entry.used = True
            else:
                entry.used_by_tests = True
    for room, source in sorted(unknown.items()):
        faults.append(f"{source}:1: {room}/ has no row in the table of ARCHITECTURE.md: "
                      f"a new room gets one, with what it may include")
    for row in rows.values():
        for entry in row.may + row.tests_may:
            if entry.used:
                continue
            column = "its tests' column" if entry.for_tests else "what it may include"
            if entry.used_by_tests:
                faults.append(f"ARCHITECTURE.md:{entry.line}: only {row.room}/'s tests include "
                              f"{entry.path}: move it to the tests' column")
            else:
                faults.append(f"ARCHITECTURE.md:{entry.line}: nothing includes {entry.path} "
                              f"from where {row.room}/'s row allows it ({column}): "
                              f"remove the entry")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "..", "..")
    root = os.path.abspath(root)
    try:
        faults = check(root)
    except (TableError, OSError) as e:
        print(f"check_includes: {e}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include rule(s) broken; the rules: ARCHITECTURE.md, "
              f"'Which room may include which'", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
