"""A study past one machine: :func:`vesk.summary` mapped over a Dask
cluster, a recording per task.

Each task runs ``vesk.summary`` on one recording on a worker (with the
worker's CPUs), and the rows come back in the order of ``paths``, so the
table is the one ``vesk.summary(paths, ...)`` gives in one process: the
same rows, columns, numbers and dtypes, a refused recording's row included.
The workers read the files themselves: the paths must name the same files
on every worker (a shared file system), and each worker must import
``vesk``.

Needs Dask's distributed scheduler (Debian's python3-distributed) and
pandas; neither is imported before this module is.

Examples
--------
>>> from distributed import Client
>>> import vesk.dask
>>> client = Client("scheduler.example:8786")
>>> table = vesk.dask.summary(client, "/data/holter", epochs=300, correct="auto")
"""

import os

import vesk


def _rows(path, settings):
    """One task: the rows of one recording."""
    return vesk.summary([os.fsencode(path)], **settings)


def summary(client, paths, epochs=None, step=None, **settings):
    """The summary table of `paths`, a task per recording on `client`'s
    cluster, gathered into one DataFrame as :func:`vesk.summary` makes it.

    Parameters
    ----------
    client : distributed.Client or None
        The cluster's client; None takes the current one
        (``distributed.get_client()``).
    paths : str, bytes, os.PathLike, or an iterable of them
        The recordings' files and folders (a folder is read here, as
        :func:`vesk.summary` reads it), as every worker names them.
    epochs, step, **settings
        As for :func:`vesk.summary` (``jobs`` is each task's, by default
        the worker's CPUs).

    Returns
    -------
    pandas.DataFrame
        Equal to ``vesk.summary(paths, epochs=epochs, **settings)``.

    Raises
    ------
    UsageError
        A bad argument, found before any task is sent.
    """
    import pandas

    if client is None:
        from distributed import get_client

        client = get_client()
    # The settings' errors here, once, rather than in every task; the
    # recordings the names stand for (folders read here, as vesk.summary
    # reads them); and the columns of a study of no recording.
    recursive, keywords = vesk._summary_settings(epochs, step, None, settings)
    names = vesk._vesk.recordings(vesk._names(paths), keywords, recursive)
    task = {k: v for k, v in settings.items() if k != "recursive"}
    task.update(epochs=epochs, step=step)
    if not names:
        return vesk.summary([], **task)
    futures = client.map(_rows, [os.fsdecode(n) for n in names], settings=task, pure=False)
    frames = client.gather(futures)
    return pandas.concat(frames, ignore_index=True)
