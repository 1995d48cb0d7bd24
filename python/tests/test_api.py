"""The API as the issue names it, its documentation, the command's options
each reachable from the module (or named as not the module's), and the
import that loads nothing heavy."""

import inspect
import os
import re
import subprocess
import sys

import vesk
from conftest import run
from vesk import _vesk


def defaults(function):
    return [(p.name, p.default if p.default is not inspect.Parameter.empty else None)
            for p in inspect.signature(function).parameters.values()
            if p.kind is not inspect.Parameter.VAR_KEYWORD]


def test_the_names_and_defaults_of_the_calls():
    figures = [("x", None), ("unit", "ms"), ("rate", 4), ("method", "welch"),
               ("detrend", "linear"), ("correct", "none")]
    assert defaults(vesk.read) == [("path", None), ("format", "auto"), ("unit", "auto"),
                                   ("column", None), ("times", None), ("channel", None),
                                   ("beats", "auto")]
    assert defaults(vesk.resample) == [("intervals", None), ("unit", "ms"), ("rate", 4)]
    assert defaults(vesk.classify) == [("intervals", None), ("unit", "ms")]
    assert defaults(vesk.correct) == [("intervals", None), ("unit", "ms"), ("method", "auto")]
    assert defaults(vesk.hrv) == figures
    assert defaults(vesk.spectrum) == figures
    assert defaults(vesk.summary) == [("paths", None), ("epochs", None), ("step", None),
                                      ("jobs", None)]
    assert issubclass(vesk.RefusedError, ValueError) and issubclass(vesk.UsageError, ValueError)
    assert inspect.isclass(vesk.Recording)


def test_the_version_is_the_commands(command):
    status, out, _ = run(command, "--version")
    assert status == 0 and out.decode().split()[-1] == vesk.__version__


def test_every_call_is_documented_in_numpydoc_sections():
    for name in ("read", "resample", "classify", "correct", "hrv", "spectrum", "summary"):
        doc = inspect.getdoc(getattr(vesk, name))
        sections = re.findall(r"^(\w[\w ]*)\n-+$", doc, re.MULTILINE)
        assert sections[:1] == ["Parameters"] or name == "spectrum", (name, sections)
        assert "Returns" in sections, name
    assert "Attributes" in re.findall(r"^(\w+)\n-+$", inspect.getdoc(vesk.Recording),
                                      re.MULTILINE)


def test_every_figure_has_its_definition_in_the_documentation():
    figures = list(vesk.hrv([800.0 + (i * 37) % 41 for i in range(400)]))
    doc = inspect.getdoc(vesk.hrv)
    for name in figures:
        assert f"``{name}``" in doc, f"{name}: a column with no definition in vesk.hrv's docstring"


# The command's options that are not the module's, and why: its outputs
# (the module gives values), and the forms of its command line.
NOT_SETTINGS = {
    "--help": "the command line", "--version": "vesk.__version__",
    "--output": "an output", "--out-dir": "an output",
    "--digits": "an output's text: the module gives doubles",
    "--no-sync": "an output's durability",
    "--report": "an output: vesk.classify and vesk.correct give its columns",
    "--spectrum": "an output: vesk.spectrum",
    "--plot": "an output", "--plot-size": "an output's",
    "--summary": "an output: vesk.summary",
    "--no-header": "an output's",
    "--files-from": "the command line: vesk.summary takes a list",
    "--null": "the command line",
    "--quiet": "the messages: the module prints none",
    "--write-beats": "an output: Recording.beat_times_s gives the beats",
    "--spectrum-dir": "an output: vesk.spectrum", "--plot-dir": "an output",
    "--plot-format": "an output's",
}


def test_every_option_of_the_command_reaches_the_module(command):
    _, out, _ = run(command, "--help")
    options = re.findall(r"^  (?:-\w,)?(--[a-z][a-z-]*)", out.decode(), re.MULTILINE)
    assert "--correct" in options and "--epochs" in options
    keywords = set(_vesk.keywords("summary")) | set(_vesk.keywords("read"))
    parameters = {p for f in (vesk.read, vesk.summary) for p in inspect.signature(f).parameters}
    parameters.add("recursive")  # vesk.summary's, the reading of its names (vesk/__init__.py)
    for option in options:
        name = option[2:].replace("-", "_")
        assert option in NOT_SETTINGS or name in keywords or name in parameters, (
            f"{option}: neither a keyword of the module nor listed as not its own")


def test_import_loads_nothing_heavy():
    code = ("import sys, vesk; print(sorted(m for m in ('pandas', 'dask', 'distributed', 'scipy')"
            " if m in sys.modules))")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "[]"
