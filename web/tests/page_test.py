#!/usr/bin/env python3
"""The page (build/web/vesk.html) as a person uses it, in headless Chromium:
files chosen, the table read, the summary and each recording's files
saved and compared with what the Linux vesk-resample writes for the same
files and settings, a refusal shown with the command's reasons, a setting
changed, the page in Japanese and in English, every control labelled and
reached by the keyboard, and no request beyond file:, data: and blob:.
Screenshots go to --screenshots.

Every byte must be the command's, the figures' last digits too: the page's
C library (musl) rounds sine, cosine, the arc tangent and the exponential
otherwise than glibc, but the figures are computed with maths/, whose
functions give the same bits on every build."""

import argparse
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

OPTIONS = None
BOM = b"\xef\xbb\xbf"
DEFAULTS = ["--unit", "auto", "--rate", "4", "--method", "welch", "--detrend", "linear",
            "--correct", "none"]


def data(*parts):
    return os.path.join(OPTIONS.data, *parts)


# The files chosen in the page: plain text, Polar HRM, a CSV table, a WFDB
# record's annotations and header, a WFDB record's header and signal file
# (its beats detected), an EDF+ file (its beats annotated), and one the
# command refuses.
CHOSEN = ["rest_rri.txt", "08012805.txt", "14121501.hrm", "real_rri.txt",
          "formats/rri_header.csv", "formats/100.atr", "formats/100.hea",
          "ecg/ludb/1.hea", "ecg/ludb/1.dat", "edf/r01.edf"]
# And copies under names a table must quote or keep as UTF-8 (made in a
# scratch folder: NAMED[name] is the public file it copies).
NAMED = {"心拍 データ.txt": "rest_rri.txt", "a,b.hrm": "14121501.hrm"}
# What the command reads of them, in name order: 100.hea goes beside
# 100.atr, 1.dat beside 1.hea, the record.
PAIRED = {"100.hea", "1.dat"}
INPUTS = sorted([os.path.basename(p) for p in CHOSEN if os.path.basename(p) not in PAIRED]
                + list(NAMED), key=lambda name: [ord(c) for c in name])


def source(name):
    """The file behind a name of CHOSEN or NAMED."""
    return os.path.join(OPTIONS.scratch, name) if name in NAMED else data(name)


def run_command(args, files):
    """Runs the Linux command on copies of `files` in a fresh folder; returns
    the folder, the exit status and the lines of standard error."""
    folder = tempfile.mkdtemp(prefix="vesk-page-test-")
    for f in files:
        shutil.copy(source(f), folder)
    done = subprocess.run([OPTIONS.command] + args, cwd=folder, capture_output=True)
    return folder, done.returncode, done.stderr.decode().splitlines()


def compare_tables(test, page, command):
    """Asserts that two summary tables are the same bytes, naming the first
    field that differs."""
    test.assertTrue(page.startswith(BOM), "the table starts with its byte order mark")
    page_lines, command_lines = page.split(b"\r\n"), command.split(b"\r\n")
    test.assertEqual(page_lines[0], command_lines[0], "the header line")
    test.assertEqual(len(page_lines), len(command_lines), "the number of lines")
    header = command_lines[0][len(BOM):].decode().split(",")
    for page_line, command_line in zip(page_lines[1:], command_lines[1:]):
        if page_line == command_line:
            continue
        p = next(csv.reader([page_line.decode()]))
        c = next(csv.reader([command_line.decode()]))
        for name, a, b in zip(header, p, c):
            test.assertEqual(a, b, f"{c[0]}: {name}")
        test.assertEqual(page_line, command_line)
    test.assertEqual(page, command)


def outputs_of(stem):
    return ["-o", f"{stem}.resampled.txt", "--report", f"{stem}.report.csv", "--spectrum",
            f"{stem}.spectrum.json", "--plot", f"{stem}.svg", "--summary", f"{stem}.summary.csv"]


class PageTest(unittest.TestCase):
    """One tab, the recordings of CHOSEN with the default settings."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(chromium=OPTIONS.chromium, lang="en-US")
        cls.browser.open("file://" + os.path.abspath(OPTIONS.page))
        cls.browser.choose_files("#files", [source(p) for p in CHOSEN + list(NAMED)])
        cls.browser.wait_for("document.getElementById('progress-text').textContent"
                             ".startsWith('All')", 120)
        cls.browser.pump(0.5)
        cls.browser.screenshot(os.path.join(OPTIONS.screenshots, "page-en.png"))
        folder, cls.status, _ = run_command(
            DEFAULTS + ["--summary", "summary.csv", "--out-dir", "."] + INPUTS,
            CHOSEN + list(NAMED))
        with open(os.path.join(folder, "summary.csv"), "rb") as f:
            cls.summary = f.read()
        shutil.rmtree(folder)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def table(self):
        return self.browser.evaluate("""({
            header: [...document.querySelectorAll('#summary thead th')].map(c => c.textContent),
            rows: [...document.querySelectorAll('#summary tbody tr')]
                      .map(r => [...r.children].map(c => c.textContent))})""")

    def test_the_table_shows_the_commands_rows_in_name_order(self):
        table = self.table()
        command = list(csv.reader(io.StringIO(self.summary[len(BOM):].decode(), newline="")))
        self.assertEqual(table["header"], command[0])
        self.assertEqual([r[0] for r in table["rows"]], INPUTS)
        for row, expected in zip(table["rows"], command[1:]):
            for name, a, b in zip(command[0], row, expected):
                self.assertEqual(a, b, f"{row[0]}: {name}")
        self.assertEqual(self.status, 1, "the command refuses real_rri.txt")
        self.assertIn(b'\n"a,b.hrm",ok,', self.summary, "a name with a comma is quoted")
        self.assertIn("心拍 データ.txt".encode(), self.summary)
        self.assertEqual(table["rows"][INPUTS.index("real_rri.txt")][1], "refused")

    def test_the_saved_summary_is_the_commands_table(self):
        # By the keyboard: from the last setting, Tab reaches the button.
        b = self.browser
        b.evaluate("document.getElementById('epochs').focus()")
        b.tab()
        self.assertEqual(b.evaluate("document.activeElement.id"), "download-summary")
        name, saved = b.download(b.enter)
        self.assertEqual(name, "summary.csv")
        compare_tables(self, saved, self.summary)

    def test_a_recordings_saved_files_are_the_commands(self):
        b = self.browser
        folder, status, _ = run_command(DEFAULTS + outputs_of("rest_rri") + ["rest_rri.txt"],
                                        ["rest_rri.txt"])
        try:
            self.assertEqual(status, 0)
            saves = b.evaluate("""[...document.querySelectorAll(
                'article[data-file="rest_rri.txt"] button[data-save]')].map(x => x.dataset.save)""")
            self.assertEqual(saves, ["resampled", "svg", "png", "spectrum", "report"])
            saved = {}
            for kind in saves:
                saved[kind] = b.download(lambda kind=kind: b.evaluate(
                    f"document.querySelector('article[data-file=\"rest_rri.txt\"] "
                    f"button[data-save=\"{kind}\"]').click()"))
            for kind, name in [("resampled", "rest_rri.resampled.txt"), ("report", "rest_rri.report.csv"),
                               ("svg", "rest_rri.svg"), ("spectrum", "rest_rri.spectrum.json")]:
                self.assertEqual(saved[kind][0], name)
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(saved[kind][1], f.read(), name)
            name, png = saved["png"]
            self.assertEqual(name, "rest_rri.png")
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", png[16:24]), (1600, 900))
        finally:
            shutil.rmtree(folder)

    def test_a_refused_recording_shows_the_commands_reasons_beside_it(self):
        # The page's first run of a recording: the row, the result, the report.
        first = ["-o", "real_rri.resampled.txt", "--report", "real_rri.report.csv", "--summary",
                 "real_rri.summary.csv"]
        _, status, stderr = run_command(DEFAULTS + first + ["--", "real_rri.txt"],
                                        ["real_rri.txt"])
        self.assertEqual(status, 1)
        shown = self.browser.evaluate("""(() => {
            const a = document.querySelector('article[data-file="real_rri.txt"]');
            return {badge: a.querySelector('.badge').textContent,
                    refusal: a.querySelector('.messages').classList.contains('refusal'),
                    lines: a.querySelector('.messages pre').textContent.split('\\n'),
                    saves: [...a.querySelectorAll('button[data-save]')].map(x => x.dataset.save)};
        })()""")
        self.assertEqual(shown["badge"], "refused")
        self.assertTrue(shown["refusal"])
        # All of it but the note of the one-row table, which the page's table replaces.
        self.assertEqual(shown["lines"], [l for l in stderr if not l.startswith("--summary: wrote ")])
        self.assertIn("real_rri.txt:772: the interval on line 772 is 0 milliseconds, and an R-R "
                      "interval must be more than 0 (value 772 of the series)", shown["lines"])
        self.assertNotIn("resampled", shown["saves"])

    def test_a_wfdb_record_is_one_recording_read_with_its_header(self):
        files = self.browser.evaluate(
            "[...document.querySelectorAll('article.recording')].map(a => a.dataset.file)")
        self.assertEqual(files, INPUTS)
        self.assertEqual(self.browser.evaluate(
            "document.querySelector('article[data-file=\"100.atr\"] .badge').textContent"),
            "resampled")

    def test_an_ecg_is_one_recording_its_header_and_signal_paired(self):
        badge = "document.querySelector('article[data-file=\"{}\"] .badge').textContent"
        self.assertEqual(self.browser.evaluate(badge.format("1.hea")), "resampled")
        self.assertEqual(self.browser.evaluate(badge.format("r01.edf")), "resampled")
        b = self.browser
        b.evaluate("document.querySelector('article[data-file=\"r01.edf\"]').scrollIntoView()")
        b.wait_for("document.querySelector('article[data-file=\"r01.edf\"] .picture svg') !== null", 20)
        svg = b.evaluate("document.querySelector('article[data-file=\"r01.edf\"] .picture svg').outerHTML")
        self.assertIn("First 10 s, from 0:00:00", svg)

    def test_each_picture_is_inline_svg_with_its_flagged_beats(self):
        b = self.browser
        for name in ["08012805.txt", "14121501.hrm", "rest_rri.txt"]:
            b.evaluate(f"document.querySelector('article[data-file=\"{name}\"]').scrollIntoView()")
            b.wait_for(f"document.querySelector('article[data-file=\"{name}\"] .picture svg') !== null", 20)
            title = b.evaluate(
                f"document.querySelector('article[data-file=\"{name}\"] .picture svg title').textContent")
            self.assertEqual(title, name)
        folder, _, _ = run_command(["--unit", "auto", "--rate", "4", "--report", "r.csv", "-o", "r.txt",
                                    "rest_rri.txt"],
                                   ["rest_rri.txt"])
        with open(os.path.join(folder, "r.csv"), newline="") as f:
            flagged = [r for r in csv.DictReader(f) if r["flag"] != "0"]
        shutil.rmtree(folder)
        listed = b.evaluate("""[...document.querySelectorAll(
            'article[data-file="rest_rri.txt"] .flagged tbody tr')].map(r => [...r.children].map(c => c.textContent))""")
        self.assertEqual(listed, [[r["index"], r["beat_time"], r["interval"], r["reason"]] for r in flagged])

    def test_nothing_is_asked_of_the_network(self):
        self.browser.pump(0.2)
        schemes = {url.split(":", 1)[0] for url in self.browser.requests}
        self.assertIn("blob", schemes, "the worker's script was seen (the recording works)")
        self.assertLessEqual(schemes, {"file", "data", "blob"}, self.browser.requests)

    def test_every_control_has_a_label_and_takes_the_keyboard(self):
        b = self.browser
        unlabelled = b.evaluate("""[...document.querySelectorAll('input, select, button, [tabindex]')]
            .filter(e => !(e.labels && e.labels.length) && !e.textContent.trim()
                         && !e.getAttribute('aria-label') && !e.getAttribute('aria-labelledby'))
            .map(e => e.outerHTML.slice(0, 80))""")
        self.assertEqual(unlabelled, [])
        tree = b.send("Accessibility.getFullAXTree", b.page)["nodes"]
        roles = {"button", "combobox", "spinbutton", "textbox", "checkbox", "listbox"}
        nameless = [n for n in tree if not n.get("ignored") and n.get("role", {}).get("value") in roles
                    and not n.get("name", {}).get("value")]
        self.assertEqual(nameless, [])
        # Tab goes through the controls in the page's order.
        b.evaluate("document.getElementById('language').focus()")
        order = []
        for _ in range(9):
            b.tab()
            order.append(b.evaluate("document.activeElement.id"))
        self.assertEqual(order[:8], ["files", "unit", "rate", "method", "detrend", "correct",
                                     "epochs", "download-summary"])


class SettingsTest(unittest.TestCase):
    """A changed setting runs every recording again, as the command would."""

    def test_the_summary_follows_the_settings(self):
        b = Browser(chromium=OPTIONS.chromium)
        try:
            b.open("file://" + os.path.abspath(OPTIONS.page))
            files = ["rest_rri.txt", "14121501.hrm"]
            b.choose_files("#files", [data(p) for p in files])
            b.wait_for("document.getElementById('progress-text').textContent.startsWith('All')", 60)
            for id, value in [("method", "ar"), ("correct", "auto"), ("epochs", "300")]:
                b.evaluate(f"(() => {{ const e = document.getElementById('{id}'); e.value = '{value}';"
                           f" e.dispatchEvent(new Event('change')); }})()")
            b.wait_for("document.getElementById('progress-text').textContent.startsWith('All')", 60)
            name, saved = b.download(lambda: b.evaluate(
                "document.getElementById('download-summary').click()"))
            args = ["--unit", "auto", "--rate", "4", "--method", "ar", "--correct", "auto",
                    "--epochs", "300", "--summary", "summary.csv", "--out-dir", ".",
                    "14121501.hrm", "rest_rri.txt"]
            folder, _, _ = run_command(args, files)
            with open(os.path.join(folder, "summary.csv"), "rb") as f:
                command = f.read()
            shutil.rmtree(folder)
            compare_tables(self, saved, command)
            self.assertGreater(saved.count(b"\r\n"), 30, "a row per epoch")
        finally:
            b.close()


class DropAndRefusedSettingsTest(unittest.TestCase):
    """Files dropped onto the page; a setting the command refuses."""

    def test_dropped_files_are_run_and_a_refused_setting_says_the_commands_words(self):
        b = Browser(chromium=OPTIONS.chromium)
        try:
            b.open("file://" + os.path.abspath(OPTIONS.page))
            x, y = b.evaluate("(() => { const r = document.getElementById('drop')"
                              ".getBoundingClientRect(); return [r.right - 40, r.y + r.height / 2]; })()")
            drag = {"items": [], "files": [data("rest_rri.txt")], "dragOperationsMask": 1}
            for kind in ("dragEnter", "dragOver", "drop"):
                b.send("Input.dispatchDragEvent", b.page, type=kind, x=x, y=y, data=drag)
            b.wait_for("document.getElementById('progress-text').textContent.startsWith('All')", 60)
            self.assertEqual(b.evaluate("document.querySelector('#summary tbody th').textContent"),
                             "rest_rri.txt")
            # An epoch the command refuses: its usage error, and no table.
            b.evaluate("(() => { const e = document.getElementById('epochs'); e.value = '5';"
                       " e.dispatchEvent(new Event('change')); })()")
            b.wait_for("!document.getElementById('usage-error').hidden", 30)
            shown = b.evaluate("document.querySelector('#usage-error pre').textContent")
            _, status, stderr = run_command(DEFAULTS + ["--epochs", "5", "-o", "x.txt", "--summary",
                                                        "x.csv", "--", "rest_rri.txt"], ["rest_rri.txt"])
            self.assertEqual(status, 2)
            self.assertEqual(shown.split("\n"), stderr)
            self.assertEqual(b.evaluate("document.querySelectorAll('#summary tbody tr').length"), 0)
            self.assertTrue(b.evaluate("document.getElementById('download-summary').disabled"))
        finally:
            b.close()


class JapaneseTest(unittest.TestCase):
    """A browser in Japanese gets the page in Japanese, and a switch to English."""

    def test_the_page_speaks_the_browsers_language(self):
        b = Browser(chromium=OPTIONS.chromium, lang="ja")
        try:
            b.open("file://" + os.path.abspath(OPTIONS.page))
            self.assertEqual(b.evaluate("document.documentElement.lang"), "ja")
            self.assertEqual(b.evaluate("document.querySelector('label[for=files]').textContent"),
                             "R-R ファイル（複数選択可）")
            b.choose_files("#files", [data("real_rri.txt"), data("rest_rri.txt")])
            b.wait_for("document.getElementById('progress-text').textContent.includes('すべて完了')", 60)
            shown = b.evaluate("""({
                badge: document.querySelector('article[data-file="real_rri.txt"] .badge').textContent,
                reason: document.querySelector('article[data-file="real_rri.txt"] .messages pre').textContent})""")
            self.assertEqual(shown["badge"], "拒否")
            self.assertIn("the interval on line 772 is 0 milliseconds", shown["reason"])  # the command's words
            b.pump(0.5)
            b.screenshot(os.path.join(OPTIONS.screenshots, "page-ja.png"), full=False)
            # The switch, by the keyboard.
            b.evaluate("document.getElementById('language').focus()")
            b.enter()
            self.assertEqual(b.evaluate("document.documentElement.lang"), "en")
            self.assertEqual(b.evaluate("document.querySelector('label[for=files]').textContent"),
                             "R-R files (several at once)")
            self.assertEqual(b.evaluate(
                "document.querySelector('article[data-file=\"real_rri.txt\"] .badge').textContent"),
                "refused")
        finally:
            b.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--command", required=True, help="the Linux vesk-resample")
    parser.add_argument("--data", required=True, help="the public recordings (VESK_DATA_DIR)")
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--chromium", default=None)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.chromium = OPTIONS.chromium or None
    OPTIONS.command = os.path.abspath(OPTIONS.command)
    OPTIONS.data = os.path.abspath(OPTIONS.data)
    for path, what in [(OPTIONS.page, "the page (make web)"), (OPTIONS.command, "the command (make build)")]:
        if not os.access(path, os.R_OK):
            sys.exit(f"{path} not found: build {what} first")
    if not os.path.isdir(OPTIONS.data):
        print(f"skipped: public data not found at {OPTIONS.data} (VESK_DATA_DIR)")
        sys.exit(77)
    os.makedirs(OPTIONS.screenshots, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="vesk-page-names-") as scratch:
        OPTIONS.scratch = scratch
        for name, public in NAMED.items():
            shutil.copy(data(public), os.path.join(scratch, name))
        program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
