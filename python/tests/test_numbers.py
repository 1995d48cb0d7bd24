"""Every number of the module against the command's on the public
recordings: the resampled series to the last bit, the figures as the
summary CSV prints them, the spectrum as its JSON, the flags, reasons and
corrections as the report gives them."""

import datetime
import json
import os

import numpy as np
import pytest

import vesk
from conftest import RECORDINGS, assert_figures, command_rows, fit_file, run, same, series, table


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64)


@pytest.mark.parametrize("name", RECORDINGS)
@pytest.mark.parametrize("rate", [1, 4, 10])
def test_the_series_is_the_commands_to_the_last_bit(command, data, name, rate):
    path = os.path.join(data, name)
    status, out, err = run(command, "--unit", "auto", "--rate", str(rate), "--digits", "17",
                           "-o", "-", path)
    assert status == 0, err
    rec = vesk.read(path)
    resampled = vesk.resample(rec, rate=rate)
    assert resampled.dtype == np.float64
    np.testing.assert_array_equal(bits(resampled), bits(series(out.decode())))
    if rec.unit == "ms":
        # The same intervals as an array are the same series.
        np.testing.assert_array_equal(bits(vesk.resample(rec.intervals_ms, rate=rate)),
                                      bits(resampled))


@pytest.mark.parametrize("name", ["08012805.txt", "14121501.hrm", "formats/noisy_rri.hrm"])
@pytest.mark.parametrize("method", ["auto", "threshold:low"])
def test_corrected_intervals_resample_as_the_command_corrects(command, data, name, method):
    path = os.path.join(data, name)
    status, out, err = run(command, "--unit", "auto", "--rate", "4", "--digits", "17",
                           "--correct", method, "-o", "-", path)
    assert status == 0, err
    rec = vesk.read(path)
    corrected, actions = vesk.correct(rec, method=method)
    assert len(actions) == len(rec)
    np.testing.assert_array_equal(bits(vesk.resample(corrected, unit=rec.unit)),
                                  bits(series(out.decode())))


SETTINGS = [
    {},
    {"correct": "auto"},
    {"method": "lomb"},
    {"method": "ar", "order": 20},
    {"detrend": "smoothness:300"},
    {"segment": 300, "overlap": 0.25, "window": "hamming"},
    {"range": "300:2000", "rate": 2},
]


def option_args(settings):
    args = []
    for key, value in settings.items():
        args += ["--" + key.replace("_", "-"), str(value)]
    return args


@pytest.mark.parametrize("name", RECORDINGS)
@pytest.mark.parametrize("settings", SETTINGS, ids=lambda s: ",".join(s) or "defaults")
def test_the_figures_are_the_summarys_as_it_prints_them(command, data, name, settings):
    path = os.path.join(data, name)
    status, rows, err = command_rows(command, [path], "--unit", "auto", *option_args(settings))
    assert status == 0, err
    (row,) = rows
    rec = vesk.read(path, range=settings.get("range"))
    figures = vesk.hrv(rec, **settings)
    assert_figures(figures, row)
    if rec.format in ("plain", "hrm"):
        # The intervals as an array, in their unit, give the same figures.
        values = vesk.hrv(rec.intervals_ms, unit="ms", **settings)
        assert all(same(values[k], figures[k]) or values[k] == figures[k] for k in figures)


def without_nulls(value):
    if value is None:
        return float("nan")
    if isinstance(value, dict):
        return {k: without_nulls(v) for k, v in value.items()}
    return value


@pytest.mark.parametrize("name", ["rest_rri.txt", "formats/100.atr", "14121501.hrm"])
@pytest.mark.parametrize("settings", [{}, {"method": "lomb"}, {"method": "ar"},
                                      {"detrend": "smoothness"}, {"correct": "auto"}],
                         ids=lambda s: ",".join(f"{k}={v}" for k, v in s.items()) or "welch")
def test_the_spectrum_is_the_commands_json(command, data, name, settings):
    path = os.path.join(data, name)
    status, out, err = run(command, "--unit", "auto", "--rate", "4", "-o", os.devnull,
                           "--spectrum", "-", *option_args(settings), path)
    assert status == 0, err
    expected = without_nulls(json.loads(out))
    got = vesk.spectrum(vesk.read(path), **settings)
    assert list(got) == list(expected)
    for member in got:
        if member == "psd":
            assert list(got["psd"]) == ["frequency", "power"]
            for key in ("frequency", "power"):
                assert isinstance(got["psd"][key], np.ndarray)
                np.testing.assert_array_equal(bits(got["psd"][key]), bits(expected["psd"][key]))
        else:
            assert json.dumps(got[member]) == json.dumps(expected[member]), member


@pytest.mark.parametrize("name", ["08012805.txt", "formats/100.atr", "formats/noisy_rri.hrm"])
def test_flags_reasons_and_actions_are_the_reports(command, data, name):
    path = os.path.join(data, name)
    status, out, err = run(command, "--unit", "auto", "--rate", "4", "-o", os.devnull,
                           "--correct", "auto", "--report", "-", path)
    assert status == 0, err
    report = table(out)
    rec = vesk.read(path)
    per_second = {"ms": 1000.0, "cs": 100.0, "s": 1.0}[rec.unit]
    assert len(report) == len(rec)
    np.testing.assert_array_equal(rec.flags, [r["flag"] == "1" for r in report])
    assert rec.reasons == [r["reason"] for r in report]
    np.testing.assert_array_equal(bits(rec.beat_times_s),
                                  bits([float(r["beat_time"]) / per_second for r in report]))
    classes = vesk.classify(rec)
    np.testing.assert_array_equal(classes["flagged"], rec.flags)
    for reason in ("range", "change", "ectopic", "long", "short", "missed", "extra"):
        np.testing.assert_array_equal(
            classes[reason], [reason in r["reason"].split(";") for r in report], reason)
    np.testing.assert_array_equal(classes["annotation"],
                                  ["annotation" in r["reason"] for r in report])
    corrected, actions = vesk.correct(rec)
    assert list(actions) == [r["action"] for r in report]


def test_a_fit_file_reads_as_the_command_reads_it(command, data, tmp_path):
    # A real recording's intervals, as a watch with HRV logging writes them.
    rr = [int(v) for v in open(os.path.join(data, "08012805.txt")).read().split()]
    path = str(tmp_path / "watch.fit")
    fit_file(path, rr)
    rec = vesk.read(path)
    assert (rec.format, rec.unit, len(rec)) == ("fit", "ms", len(rr))
    np.testing.assert_array_equal(rec.intervals_ms, rr)
    status, rows, err = command_rows(command, [path], "--unit", "auto", "--correct", "auto")
    assert status == 0, err
    assert_figures(vesk.hrv(rec, correct="auto"), rows[0])


def test_a_recording_in_seconds_gives_its_figures_in_ms(command, tmp_path):
    rr = [0.8 + 0.013 * ((7 * i) % 11) for i in range(400)]
    path = tmp_path / "seconds.txt"
    path.write_text("".join(f"{v:.3f}\n" for v in rr))
    rec = vesk.read(path)
    assert rec.unit == "s"
    np.testing.assert_array_equal(rec.intervals_ms, [float(f"{v:.3f}") * 1000.0 for v in rr])
    status, rows, err = command_rows(command, [str(path)], "--unit", "auto")
    assert status == 0, err
    figures = vesk.hrv(rec)
    assert_figures(figures, rows[0])
    # An array in seconds needs its unit.
    assert same(vesk.hrv(np.array([float(f"{v:.3f}") for v in rr]), unit="s")["rmssd_ms"],
                figures["rmssd_ms"])


@pytest.mark.parametrize("keywords", [{"beats": "detect"},
                                      {"beats": "detect", "channel": "V5", "correct": "auto"}],
                         ids=["detect", "detect-V5-corrected"])
def test_an_ecgs_detected_beats_are_the_commands(command, data, keywords):
    path = os.path.join(data, "ecg", "100")
    status, out, err = run(command, "--unit", "auto", "--rate", "4", "--digits", "17", "-o", "-",
                           *option_args(keywords), path)
    assert status == 0, err
    reading = {k: v for k, v in keywords.items() if k != "correct"}
    rec = vesk.read(path, **reading)
    assert any("detected" in m or "detector" in m for m in rec.messages), rec.messages
    if "correct" in keywords:
        corrected, _ = vesk.correct(rec, method=keywords["correct"])
        resampled = vesk.resample(corrected, unit=rec.unit)
    else:
        resampled = vesk.resample(rec)
    np.testing.assert_array_equal(bits(resampled), bits(series(out.decode())))
    status, rows, err = command_rows(command, [path], *option_args(keywords))
    assert status == 0, err
    assert_figures(vesk.hrv(rec, correct=keywords.get("correct", "none")), rows[0])
    assert_figures(vesk.summary([path], **keywords).iloc[0, 7:].to_dict(), rows[0])


def test_the_start_each_file_states(data, tmp_path):
    # Polar HRM: Date=20141215, StartTime=19:59:34.0 on the watch's clock.
    hrm = vesk.read(os.path.join(data, "14121501.hrm"))
    assert hrm.start_time == datetime.datetime(2014, 12, 15, 19, 59, 34)
    assert hrm.start_time.tzinfo is None
    # FIT: time_created, seconds from 1989-12-31 in UTC.
    fit = tmp_path / "watch.fit"
    fit_file(fit, [800, 810, 790] * 20, created=1_000_000_000)
    start = vesk.read(fit).start_time
    assert start == datetime.datetime(1989, 12, 31, tzinfo=datetime.timezone.utc) + \
        datetime.timedelta(seconds=1_000_000_000)
    assert vesk.read(os.path.join(data, "rest_rri.txt")).start_time is None
