#!/usr/bin/python3
"""The check of the C library's elementary functions on small trees of its
own, one planted call a case."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_maths_calls  # noqa: E402

# A tree whose figures use maths/ only, with every look-alike the check
# must leave alone.
BASE = {
    "engine/a.cpp": '#include "maths/elementary.h"\n'
                    "double F(double x) { return maths::Log(x) + std::sqrt(x) + std::floor(x); }\n"
                    "// std::log(x) in a comment, /* exp(x) */ in another\n"
                    'const char* kText = "sin(x) and std::cos";\n'
                    "double G(const Model& m) { return m.log(2) + m.exp->log(1) + catalog(3); }\n"
                    "double H(double x) { return other::exp(x) + Explog(x) + expected(x); }\n",
    "spectrum/b.h": "/* pow(2, 3)\n   atan2(1, 2) */\ninline double B(double x) { return maths::Atan2(x, 1.0); }\n",
    "engine/tests/a_test.cpp": "double R(double x) { return std::log(x); }\n",
    "formats/fuzz/f.cpp": "double R(double x) { return std::exp(x); }\n",
    "bench/b.cpp": "double R(double x) { return std::sin(x); }\n",
    "maths/log.cpp": "double R(double x) { return std::log(x); }\n",
    "plot/p.cpp": "double R(double x) { return std::log10(x); }\n",
}

# (what the case plants, the files it changes, the lines expected: FILE:LINE and the name)
CASES = [
    ("a tree that keeps the rule", {}, []),
    ("std::log", {"engine/c.cpp": "#include <cmath>\ndouble C(double x) { return std::log(x); }\n"},
     [("engine/c.cpp:2", "log", "maths::Log")]),
    ("a call without std::", {"spectrum/c.cpp": "double C(double x) {\n  return 2 * exp(-x);\n}\n"},
     [("spectrum/c.cpp:2", "exp", "maths::Exp")]),
    ("the global one", {"files/c.cpp": "double C(double x) { return ::sin(x); }\n"},
     [("files/c.cpp:1", "sin", "maths::Sin")]),
    ("float and long double names", {"writers/c.cpp": "float C(float x) { return std::cosf(x) + logl(x); }\n"},
     [("writers/c.cpp:1", "cos", "maths::Cos"), ("writers/c.cpp:1", "log", "maths::Log")]),
    ("one maths/ lacks", {"pipeline/c.cpp": "double C(double x) { return std::pow(x, 0.25); }\n"},
     [("pipeline/c.cpp:1", "pow", "add it to maths/")]),
    ("passed as a value", {"formats/c.cpp": "void C(V& v) { std::transform(b, e, o, std::exp); }\n"},
     [("formats/c.cpp:1", "exp", "maths::Exp")]),
    ("the longer name of two", {"engine/c.h": "inline double C(double n) { return 12 * std::log2(n) * n; }\n"},
     [("engine/c.h:1", "log2", "maths::Log2")]),
    ("after a comment ends on the line",
     {"engine/c.cpp": "/* a\n   b */ double C(double x) { return atan2(x, 1.0); }\n"},
     [("engine/c.cpp:2", "atan2", "maths::Atan2")]),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckMathsCallsTest(unittest.TestCase):
    def test_each_planted_call_is_named_at_its_line(self):
        for name, changes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**BASE, **changes})
                faults = check_maths_calls.check(root)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, (where, function, hint) in zip(faults, expected):
                    self.assertTrue(fault.startswith(where + ": "), fault)
                    self.assertIn(f"the C library's {function},", fault)
                    self.assertIn(hint, fault)

    def test_the_exit_status_says_whether_a_call_was_found(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, BASE)
            self.assertEqual(check_maths_calls.main(["check", root]), 0)
            write_tree(root, {"engine/c.cpp": "double C(double x) { return std::exp(x); }\n"})
            self.assertEqual(check_maths_calls.main(["check", root]), 1)


if __name__ == "__main__":
    unittest.main()
