"""The errors: a bad argument is a UsageError that names it, with the
command's message for the option of its name; a refused input is a
RefusedError with the command's message, naming the place (the line of a
file, the index of an array)."""

import os
import pickle

import numpy as np
import pytest

import vesk
from conftest import command_rows, run

REST = "rest_rri.txt"


# Each: the call's keywords, and the command's options that say the same.
USAGE = [
    ({"correct": "foo"}, ["--correct", "foo"]),
    ({"rate": 4000}, ["--rate", "4000"]),
    ({"rate": 4.5}, ["--rate", "4.5"]),
    ({"unit": "kg"}, ["--unit", "kg"]),
    ({"range": "900:300"}, ["--range", "900:300"]),
    ({"range": (300, 2000.5), "segment": 10}, ["--range", "300:2000.5", "--segment", "10"]),
    ({"overlap": 0.99}, ["--overlap", "0.99"]),
    ({"method": "lomb", "detrend": "smoothness"},
     ["--method", "lomb", "--detrend", "smoothness"]),
    ({"method": "lomb", "window": "hann"}, ["--method", "lomb", "--window", "hann"]),
    ({"order": 16}, ["--order", "16"]),
    ({"method": "ar", "order": 0}, ["--method", "ar", "--order", "0"]),
    ({"detrend": "smoothness:0"}, ["--detrend", "smoothness:0"]),
    ({"window": "kaiser"}, ["--window", "kaiser"]),
    ({"correct": "auto", "strict": True}, ["--correct", "auto", "--strict"]),
]


@pytest.mark.parametrize("keywords,options", USAGE,
                         ids=lambda v: ",".join(v) if isinstance(v, dict) else None)
def test_a_bad_argument_says_what_the_command_says(command, data, keywords, options):
    path = os.path.join(data, REST)
    status, _, err = command_rows(command, [path], *options)
    assert status == 2
    option, message = err.splitlines()[0].split(": ", 1)
    argument = option.lstrip("-").replace("-", "_")
    with pytest.raises(vesk.UsageError) as error:
        vesk.hrv(vesk.read(path), **keywords)
    assert str(error.value) == f"{argument}: {message}"
    assert error.value.argument == argument
    assert isinstance(error.value, ValueError)


def test_the_summary_and_the_reading_take_the_same_options(command, data):
    path = os.path.join(data, REST)
    for keywords, options in [({"epochs": 5}, ["--epochs", "5"]),
                              ({"step": 30}, ["--step", "30"]),
                              ({"epochs": 60, "step": 90}, ["--epochs", "60", "--step", "90"]),
                              ({"beats": "sometimes"}, ["--beats", "sometimes"]),
                              ({"format": "hrm", "beats": "detect"},
                               ["--format", "hrm", "--beats", "detect"]),
                              ({"beats": "detect", "beat_label": "R"},
                               ["--beats", "detect", "--beat-label", "R"]),
                              ({"jobs": 0}, ["--jobs", "0"]),
                              ({"format": "xls"}, ["--format", "xls"]),
                              ({"column": "rr", "times": "t"}, ["--column", "rr", "--times", "t"])]:
        status, _, err = command_rows(command, [path], *options)
        assert status == 2, options
        option, message = err.splitlines()[0].split(": ", 1)
        with pytest.raises(vesk.UsageError) as error:
            vesk.summary([path], **keywords)
        assert str(error.value) == option.lstrip("-").replace("-", "_") + ": " + message
    with pytest.raises(vesk.UsageError, match=r"^format: "):
        vesk.read(path, format="xls")


def test_arguments_of_the_module_alone_are_named_too(data):
    cases = [
        (lambda: vesk.hrv([800, 810], spectrum_method="ar"), "spectrum_method",
         "is no setting of vesk.hrv; it takes unit, rate, range, strict, correct, method, "
         "order, segment, overlap, window, detrend"),
        (lambda: vesk.classify([800, 810], correct="auto"), "correct",
         "is no setting of vesk.classify; it takes unit, range"),
        (lambda: vesk.hrv("800 810"), "x", None),
        (lambda: vesk.hrv([[800, 810]]), "x", None),
        (lambda: vesk.hrv([800, 810], segment=[1, 2, 3]), "segment", None),
        (lambda: vesk.correct([800, 810], method="none"), "method",
         "none corrects nothing: give auto or threshold:LEVEL"),
        (lambda: vesk.correct([800, 810], method="sometimes"), "method", None),
        (lambda: vesk.summary(["-"]), "paths", None),
        (lambda: vesk.read("-"), "path", None),
    ]
    for call, argument, message in cases:
        with pytest.raises(vesk.UsageError) as error:
            call()
        assert error.value.argument == argument
        assert str(error.value).startswith(argument + ": ")
        if message:
            assert str(error.value) == f"{argument}: {message}"


@pytest.mark.parametrize("name,options", [
    ("real_rri.txt", []),                  # the last value is 0
    (REST, ["--strict"]),                  # flagged intervals
    (REST, ["--correct", "threshold:1"]),  # more than 20 % would change
])
def test_a_refused_file_raises_the_commands_message(command, data, name, options):
    path = os.path.join(data, name)
    status, rows, err = command_rows(command, [path], *options)
    assert status == 1, err
    assert rows[0]["status"] == "refused"
    keywords = {}
    for option, value in zip(options, options[1:] + [None]):
        if option.startswith("--"):
            keywords[option[2:]] = True if value is None or value.startswith("--") else value
    rec = vesk.read(path)
    with pytest.raises(vesk.RefusedError) as error:
        vesk.hrv(rec, **keywords)
    # The message the command's summary holds: what it said after reading
    # (vesk.read said the rest, Recording.messages).
    said = rows[0]["message"].split(" | ")
    assert said[:len(rec.messages)] == rec.messages
    assert error.value.messages == said[len(rec.messages):]
    assert str(error.value) == " | ".join(error.value.messages)


@pytest.mark.parametrize("name,keywords", [
    ("formats/rri_header.csv", {}),  # 3.2 s
    # 30 beats of 0.8 s: 96 samples at 4 Hz, fewer than the order asks for
    (None, {"method": "ar", "order": 100}),
])
def test_a_spectrum_refused_says_what_the_command_says(command, data, tmp_path, name, keywords):
    if name is None:
        path = tmp_path / "short.txt"
        path.write_text("800\n" * 30)
        path = str(path)
    else:
        path = os.path.join(data, name)
    options = [a for k, v in keywords.items() for a in ("--" + k, str(v))]
    status, _, err = run(command, "--unit", "auto", "--rate", "4", "-o", os.devnull,
                         "--spectrum", "-", *options, path)
    assert status == 1
    with pytest.raises(vesk.RefusedError) as error:
        vesk.spectrum(vesk.read(path), **keywords)
    assert error.value.messages[-1] == err.splitlines()[-1]


def test_a_file_that_is_no_recording_is_refused_where_it_is(command, tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("800\n810\n8x0\n")
    status, rows, _ = command_rows(command, [str(bad)])
    assert status == 1
    with pytest.raises(vesk.RefusedError) as error:
        vesk.read(bad)
    assert str(error.value) == rows[0]["message"]
    assert str(error.value).startswith(f"{bad}:3:")


def test_an_array_refused_names_the_index():
    cases = [
        ([], "intervals: no numbers in the input"),
        ([800, float("nan")], "intervals: index 1: not a finite number: nan"),
        ([800, 810, -5, 790], "intervals: index 2: the interval at index 2 is -5 milliseconds, "
                              "and an R-R interval must be more than 0 (value 3 of the series)"),
        ([0, 800, 810], "intervals: index 0: the first value is 0, which counts as no data"),
        ([800], "intervals: only one value; the spline needs at least two"),
    ]
    for values, last in cases:
        for call in (vesk.resample, vesk.hrv, vesk.correct, vesk.spectrum):
            with pytest.raises(vesk.RefusedError) as error:
                call(np.array(values, dtype=float))
            assert error.value.messages[-1] == last, call.__name__


def test_an_epoch_too_short_for_a_spectrum_is_refused_by_spectrum_only():
    rr = [800.0 + (i % 5) for i in range(20)]  # 16 s
    assert np.isnan(vesk.hrv(rr)["lf_ms2"])
    with pytest.raises(vesk.RefusedError, match="too short for a spectrum"):
        vesk.spectrum(rr)


def test_the_errors_survive_pickling():
    for error in (vesk.RefusedError("a | b", ["a", "b"]), vesk.UsageError("rate: no", "rate")):
        again = pickle.loads(pickle.dumps(error))
        assert type(again) is type(error) and str(again) == str(error)
        assert vars(again) == vars(error)
