"""The GIL is released while the pipeline runs, so other Python threads run
beside a call; and calls from several threads at once give each its own
numbers.

Whether a call lets go of the GIL is seen without timing anything: with
the interpreter's switch interval far longer than the test, a thread keeps
the GIL until it waits or lets go of it itself. The main thread, waiting
for the worker to start, can then only run again while the worker is
inside a call that released the GIL (or after the worker has finished,
which the test tells apart). The worker makes the call several times, as
a thread that lets go of the GIL may take it back before the main thread
is on a CPU to take it."""

import os
import sys
import threading

import numpy as np
import pytest

import vesk


@pytest.fixture
def long_switch_interval():
    before = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    yield
    sys.setswitchinterval(before)


def runs_beside(call, times=20):
    """Whether the main thread ran while `call`, made `times` times in a
    worker, was running."""
    started, finished = threading.Event(), threading.Event()
    errors = []

    def work():
        started.set()
        try:
            for _ in range(times):
                call()
        except Exception as e:  # reported below, on the main thread
            errors.append(e)
        finished.set()

    worker = threading.Thread(target=work)
    worker.start()
    started.wait()
    inside = not finished.is_set()
    worker.join()
    assert not errors, errors
    return inside


def rr(n=50000):
    return 785.0 + 40.0 * np.sin(np.arange(n) * 0.37) + (np.arange(n) * 7919 % 13)


@pytest.mark.parametrize("name", ["resample", "classify", "correct", "hrv", "spectrum"])
def test_each_call_releases_the_gil(long_switch_interval, name):
    intervals = rr()
    assert runs_beside(lambda: getattr(vesk, name)(intervals))


def test_read_and_summary_release_the_gil(long_switch_interval, data):
    path = os.path.join(data, "14121501.hrm")
    assert runs_beside(lambda: vesk.read(path))
    assert runs_beside(lambda: vesk.summary([path] * 4, jobs=2))


def test_a_call_that_holds_the_gil_is_seen(long_switch_interval):
    # The check itself: a call that never lets go of the GIL is caught.
    assert not runs_beside(lambda: sum(range(20000)))


def test_calls_on_threads_at_once_each_give_their_own(data):
    rec = vesk.read(os.path.join(data, "14121501.hrm"))
    inputs = [rec, rr(3000), rr(5000) * 1.1, rec]
    expected = [vesk.hrv(x, correct="auto") for x in inputs]
    got = [None] * (4 * len(inputs))

    def work(k):
        got[k] = vesk.hrv(inputs[k % len(inputs)], correct="auto")

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(got))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k, figures in enumerate(got):
        want = expected[k % len(inputs)]
        assert figures.keys() == want.keys()
        assert all(figures[c] == want[c] or (figures[c] != figures[c] and want[c] != want[c])
                   for c in want)
