"""vesk.summary against the command's --summary table: the same rows,
columns and numbers, NaN for empty fields, refused inputs as rows; the
DataFrame's dtypes; the list of dicts without pandas."""

import builtins
import os

import numpy as np
import pandas as pd
import pytest

import vesk
from conftest import RECORDINGS, TEXT_COLUMNS, command_rows, number


def command_frame(rows):
    """The command's table as the module's DataFrame should be: its text
    columns as str with NaN where empty, every other float64."""
    columns = list(rows[0]) if rows else []
    out = {}
    for c in columns:
        if c in TEXT_COLUMNS:
            out[c] = pd.Series([r[c] if r[c] != "" else np.nan for r in rows], dtype=object)
        else:
            out[c] = pd.Series([number(r[c]) for r in rows], dtype=np.float64)
    return pd.DataFrame(out)


@pytest.fixture
def inputs(data, tmp_path):
    """The public recordings, one the command refuses (its last value is 0),
    one that is no recording and one that does not exist. (Not two of one
    name: the command's batch refuses the second, whose result would go to
    the file of the first, where the module writes no result.)"""
    (tmp_path / "letters.txt").write_text("abc\n")
    return ([os.path.join(data, n) for n in RECORDINGS if n != "ecg/100"] +
            [os.path.join(data, "real_rri.txt"), str(tmp_path / "letters.txt"),
             str(tmp_path / "missing.txt")])


@pytest.mark.parametrize("settings,args", [
    ({}, []),
    ({"epochs": 300, "correct": "auto", "jobs": 3},
     ["--epochs", "300", "--correct", "auto", "--jobs", "3"]),
    ({"epochs": 60.5, "method": "ar", "unit": "ms"},
     ["--epochs", "60.5", "--method", "ar", "--unit", "ms"]),
    ({"epochs": 120, "step": 30, "correct": "auto"},
     ["--epochs", "120", "--step", "30", "--correct", "auto"]),
], ids=["whole", "epochs-corrected", "epochs-ar", "windows"])
def test_the_table_is_the_commands(command, inputs, tmp_path, settings, args):
    status, rows, err = command_rows(command, inputs, "--out-dir", str(tmp_path), *args)
    assert status == 1, err  # the refused inputs
    got = vesk.summary(inputs, **settings)
    pd.testing.assert_frame_equal(got, command_frame(rows), check_exact=True)
    assert list(got.status).count("refused") == 3


def test_columns_and_dtypes(data):
    got = vesk.summary([os.path.join(data, "rest_rri.txt"), os.path.join(data, "nope.txt")])
    text = [c for c in got.columns if got[c].dtype == object]
    assert text == ["file", "status", "message", "start_time", "unit", "method", "detrend"]
    assert all(got[c].dtype == np.float64 for c in got.columns if c not in text)
    assert list(got.columns[:7]) == ["file", "status", "message", "epoch_start_s", "epoch_end_s",
                                     "start_time", "unit"]
    assert list(got.columns[7:]) == list(vesk.hrv(vesk.read(os.path.join(data, "rest_rri.txt"))))
    ok, refused = got.iloc[0], got.iloc[1]
    assert (ok.status, refused.status) == ("ok", "refused")
    assert np.isnan(ok.epoch_start_s) and pd.isna(ok.message)
    assert refused.message == f"{os.path.join(data, 'nope.txt')}: cannot open: No such file or directory"
    assert all(pd.isna(refused[c]) for c in got.columns if c not in ("file", "status", "message"))


def test_an_empty_study_has_the_columns_and_no_row():
    got = vesk.summary([])
    assert len(got) == 0
    assert list(got.columns) == list(vesk.summary([], epochs=60).columns)
    assert got.file.dtype == object and got.start_time.dtype == object
    assert got.rmssd_ms.dtype == np.float64


def test_one_path_is_a_study_of_one(data):
    path = os.path.join(data, "rest_rri.txt")
    pd.testing.assert_frame_equal(vesk.summary(path), vesk.summary([path]))


def test_without_pandas_a_list_of_dicts(data, monkeypatch):
    paths = [os.path.join(data, "rest_rri.txt"), os.path.join(data, "nope.txt")]
    frame = vesk.summary(paths)
    real_import = builtins.__import__

    def no_pandas(name, *args, **kwargs):
        if name == "pandas" or name.startswith("pandas."):
            raise ImportError("no pandas here")
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", no_pandas)
    rows = vesk.summary(paths)
    assert isinstance(rows, list) and len(rows) == 2
    assert list(rows[0]) == list(frame.columns)
    for row, (_, expected) in zip(rows, frame.iterrows()):
        for key, value in row.items():
            assert type(value) in (str, float), key
            assert (pd.isna(value) and pd.isna(expected[key])) or value == expected[key], key


def test_a_name_the_csv_guards_is_the_name_itself(command, data, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with open(os.path.join(data, "rest_rri.txt"), "rb") as f:
        (tmp_path / "=1+1.txt").write_bytes(f.read())
    status, rows, err = command_rows(command, ["=1+1.txt"])
    assert status == 0, err
    assert rows[0]["file"] == "'=1+1.txt"  # the CSV's formula guard
    assert vesk.summary(["=1+1.txt"]).file[0] == "=1+1.txt"


def test_a_folder_is_the_recordings_in_it(command, data, tmp_path):
    folder = os.path.join(data, "formats")
    status, rows, err = command_rows(command, [folder], "--out-dir", str(tmp_path))
    assert status == 0, err
    got = vesk.summary(folder)
    pd.testing.assert_frame_equal(got, command_frame(rows), check_exact=True)
    assert len(got) > 5 and not any(f.endswith((".md", ".txt")) for f in got.file)


def test_a_folder_with_its_subfolders(command, data, tmp_path):
    study = tmp_path / "study"
    for place, name in (("a", "rest_rri.txt"), ("a/b", "08012805.txt"), ("c", "real_rri.txt")):
        (study / place).mkdir(parents=True, exist_ok=True)
        with open(os.path.join(data, name), "rb") as f:
            (study / place / name).write_bytes(f.read())
    out = tmp_path / "out"
    out.mkdir()
    status, rows, err = command_rows(command, [str(study)], "--recursive", "--out-dir", str(out))
    assert status == 1, err  # real_rri.txt
    got = vesk.summary(study, recursive=True)
    pd.testing.assert_frame_equal(got, command_frame(rows), check_exact=True)
    assert len(got) == 3


def test_a_folder_without_a_recording_is_a_bad_argument(command, tmp_path):
    (tmp_path / "notes.md").write_text("# nothing here\n")
    status, _, err = command_rows(command, [str(tmp_path)])
    assert status == 2
    with pytest.raises(vesk.UsageError) as error:
        vesk.summary([tmp_path])
    assert str(error.value) == "paths: " + err.splitlines()[0].split(": ", 1)[1]
