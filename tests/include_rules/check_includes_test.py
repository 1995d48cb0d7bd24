#!/usr/bin/python3
"""The include check on small trees of its own, one planted fault a case."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

TABLE = """\
# Rooms

<!-- include-rules: begin -->
| room | may include | its tests may also include | system headers |
| --- | --- | --- | --- |
| `engine/` | `os/pages.h` | — | standard, no I/O |
| `os/` | — | — | any |
| `files/` | `os/` | `engine/` | standard |
| `pipeline/` | `engine/`, `files/` | — | any |
| `tests/` | `engine/` | — | any |
<!-- include-rules: end -->
"""
ENGINE_ROW = 6   # the lines of the rows above in ARCHITECTURE.md
FILES_ROW = 8
PIPELINE_ROW = 9

# A tree that keeps every rule and uses every entry of the table.
BASE = {
    "ARCHITECTURE.md": TABLE,
    "os/pages.h": "#include <sys/mman.h>\n",
    "engine/a.h": "#include <vector>\n",
    "engine/a.cpp": '#include "engine/a.h"\n#include "a.h"\n#include "os/pages.h"\n'
                    "#include <immintrin.h>\n#include <cmath>\n",
    "engine/tests/helper.h": "",
    "engine/tests/a_test.cpp": '#include "engine/tests/helper.h"\n'
                               '#include "tests/support/s.h"\n#include <fstream>\n',
    "files/f.h": "#include <istream>\n",
    "files/f.cpp": '#include "files/f.h"\n#include "os/pages.h"\n#include <fstream>\n',
    "files/tests/f_test.cpp": '#include "engine/a.h"\n#include <unistd.h>\n',
    "pipeline/p.cpp": '#include "engine/a.h"\n#include "files/f.h"\n#include <windows.h>\n',
    "tests/support/s.h": "",
    "tests/oracle.cpp": '#include "engine/a.h"\n#include "tests/support/s.h"\n',
}

# (what the case plants, the files it changes, the faults expected: each a
# part of one message, as many as there are messages)
CASES = [
    ("a tree that keeps the rules", {}, []),
    ("a room below includes one above", {"engine/b.cpp": '#include <cmath>\n#include "pipeline/p.h"\n',
                                         "pipeline/p.h": ""},
     [f"engine/b.cpp:2: engine/ may not include pipeline/p.h: engine/ may include os/pages.h "
      f"(ARCHITECTURE.md:{ENGINE_ROW})"]),
    ("a header the build makes, not in the tree", {"engine/b.cpp": '#include "pipeline/made.h"\n'},
     ["engine/b.cpp:1: engine/ may not include pipeline/made.h"]),
    ("a header of a room the row allows only in part", {"engine/b.cpp": '#include "os/files.h"\n',
                                                       "os/files.h": ""},
     ["engine/b.cpp:1: engine/ may not include os/files.h"]),
    ("angle brackets around a project header", {"engine/b.cpp": "#include <pipeline/p.h>\n",
                                                "pipeline/p.h": ""},
     ["engine/b.cpp:1: engine/ may not include pipeline/p.h"]),
    ("code includes a header its room's tests may", {"files/g.cpp": '#include "engine/a.h"\n'},
     [f"files/g.cpp:1: files/ may not include engine/a.h: files/ may include os/ "
      f"(ARCHITECTURE.md:{FILES_ROW})"]),
    ("a room's entry reaching into another room's tests",
     {"pipeline/q.cpp": '#include "engine/tests/helper.h"\n'},
     ["pipeline/q.cpp:1: pipeline/ may not include engine/tests/helper.h (a test header)"]),
    ("code includes its own room's test header", {"engine/b.cpp": '#include "engine/tests/helper.h"\n'},
     ["engine/b.cpp:1: engine/'s code includes its test header engine/tests/helper.h"]),
    ("tests include another room's tests", {"files/tests/g_test.cpp": '#include "engine/tests/helper.h"\n'},
     ["files/tests/g_test.cpp:1: files/'s tests may not include engine/tests/helper.h"]),
    ("an OS header in a room of the standard library", {"files/g.cpp": "#include <unistd.h>\n"},
     [f"files/g.cpp:1: files/ includes <unistd.h>, but its code may include only the C++ "
      f"standard library and the intrinsics headers (ARCHITECTURE.md:{FILES_ROW}: standard)"]),
    ("Qt in a room of the standard library", {"engine/b.cpp": "#include <QString>\n"},
     ["engine/b.cpp:1: engine/ includes <QString>"]),
    ("a Windows header in quotes", {"engine/b.cpp": '#include "windows.h"\n'},
     ["engine/b.cpp:1: engine/ includes <windows.h>"]),
    ("I/O in the room with none", {"engine/b.cpp": "#include <cstdio>\n"},
     [f"engine/b.cpp:1: engine/ includes <cstdio>, but its code may include no header of "
      f"streams, files or consoles (no I/O) (ARCHITECTURE.md:{ENGINE_ROW}: standard, no I/O)"]),
    ("includes in comments and after code", {"engine/b.cpp": '/* #include "pipeline/p.h"\n'
                                             '#include <unistd.h> */\n// #include <fstream>\n'
                                             'int x; /* a */ #include "pipeline/p.h"\n',
                                             "pipeline/p.h": ""},
     []),
    ("an include after a comment closes on its line", {"engine/b.cpp": '/* one\n two */ #include "pipeline/p.h"\n',
                                                       "pipeline/p.h": ""},
     ["engine/b.cpp:2: engine/ may not include pipeline/p.h"]),
    ("a room with no row", {"web/page.cpp": '#include "engine/a.h"\n', "web/other.cpp": ""},
     ["web/other.cpp:1: web/ has no row in the table of ARCHITECTURE.md"]),
    ("an entry nothing uses", {"pipeline/p.cpp": '#include "engine/a.h"\n'},
     [f"ARCHITECTURE.md:{PIPELINE_ROW}: nothing includes files/ from where pipeline/'s row allows it"]),
    ("an entry only the tests use", {"files/f.cpp": "#include <fstream>\n",
                                     "files/tests/g_test.cpp": '#include "os/pages.h"\n'},
     [f"ARCHITECTURE.md:{FILES_ROW}: only files/'s tests include os/: move it to the tests' column"]),
]


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class IncludeCheck(unittest.TestCase):
    def check_tree(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            return check_includes.check(root)

    def test_cases(self):
        for what, changes, expected in CASES:
            with self.subTest(what):
                faults = self.check_tree({**BASE, **changes})
                self.assertEqual(len(faults), len(expected), "\n".join(faults))
                for part, fault in zip(expected, faults):
                    self.assertIn(part, fault)

    def test_a_table_that_cannot_be_read(self):
        broken = [
            ("no markers", TABLE.replace("<!-- include-rules: end -->", ""), "no include-rules markers"),
            ("three cells", TABLE.replace("| `os/` | — | — | any |", "| `os/` | — | any |"),
             "ARCHITECTURE.md:7: a row has four cells"),
            ("an entry without backquotes", TABLE.replace("`os/pages.h`", "os/pages.h"),
             "ARCHITECTURE.md:6: not an entry in backquotes"),
            ("a second row", TABLE.replace("| `tests/` |", "| `os/` |"), "a second row for os/"),
            ("an unknown system rule", TABLE.replace("standard, no I/O", "none"),
             "system headers are one of"),
        ]
        for what, table, message in broken:
            with self.subTest(what):
                with self.assertRaises(check_includes.TableError) as caught:
                    self.check_tree({**BASE, "ARCHITECTURE.md": table})
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
