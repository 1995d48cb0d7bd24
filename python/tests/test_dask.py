"""vesk.dask.summary on a LocalCluster of two workers, each a process of
its own: the table gathered from the tasks is the one vesk.summary gives in
one process."""

import os

import distributed
import pandas as pd
import pytest

import vesk
import vesk.dask
from conftest import RECORDINGS


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def test_two_worker_processes(client):
    pids = client.run(os.getpid)
    assert len(pids) == 2
    assert len(set(pids.values())) == 2 and os.getpid() not in pids.values()


@pytest.mark.parametrize("settings", [{}, {"epochs": 300, "correct": "auto"}],
                         ids=["whole", "epochs-corrected"])
def test_the_clusters_table_is_the_one_process_table(client, data, settings):
    paths = [os.path.join(data, n) for n in RECORDINGS + ["real_rri.txt", "nope.txt"]]
    with distributed.get_task_stream(client) as tasks:
        got = vesk.dask.summary(client, paths, **settings)
    pd.testing.assert_frame_equal(got, vesk.summary(paths, **settings), check_exact=True)
    # A task a recording (those of this map, whose keys share a prefix), and
    # both workers ran some.
    maps = {}
    for t in tasks.data:
        maps.setdefault(t["key"].rsplit("-", 1)[0], []).append(t)
    ours = max(maps.values(), key=lambda ts: min(s["start"] for t in ts for s in t["startstops"]))
    assert len(ours) == len(paths)
    assert len({t["worker"] for t in ours}) == 2


def test_bad_settings_are_refused_before_any_task(client):
    with pytest.raises(vesk.UsageError, match="^correct: "):
        vesk.dask.summary(client, ["a.txt"], correct="sometimes")
    assert len(vesk.dask.summary(client, [])) == 0


def test_a_folder_is_read_before_the_tasks(client, data):
    folder = os.path.join(data, "formats")
    with distributed.get_task_stream(client) as tasks:
        got = vesk.dask.summary(client, folder)
    expected = vesk.summary(folder)
    pd.testing.assert_frame_equal(got, expected, check_exact=True)
    assert len({t["key"] for t in tasks.data}) >= len(expected)  # a task a recording
