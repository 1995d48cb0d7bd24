"""Vesk for Python: R-R interval series resampled by cubic spline, and their
heart-rate variability figures, with vesk-resample's own numbers.

Every function runs the command's pipeline (the same C++ stages, not a
second implementation) on a file or on an array held in memory, with the
command's settings as keyword arguments of the same names (``correct`` is
``--correct``, ``segment`` is ``--segment``). So its numbers are the
command's to the last bit, an input the command refuses raises
:class:`RefusedError` with the command's message, and a bad argument raises
:class:`UsageError` with the message of the option of its name. The GIL is
released while the pipeline runs, and :func:`summary` runs its inputs on
every CPU this process may use.

Functions
---------
read
    A recording from a file (plain, Polar HRM, CSV/TSV, WFDB annotations,
    FIT; an ECG's beats from a WFDB record or an EDF file) as a
    :class:`Recording`.
resample
    The resampled series, as ``vesk-resample`` writes it.
classify
    The flags and beat classes of each interval.
correct
    The intervals after ``--correct``, and what became of each.
hrv
    The HRV figures of one recording: a row of the summary.
spectrum
    The spectrum and its bands, as ``--spectrum`` writes its JSON.
summary
    The summary table of many recordings, as a pandas DataFrame.

``vesk.dask.summary`` maps a study over a Dask cluster.

Examples
--------
>>> import vesk
>>> rec = vesk.read("rest_rri.txt")
>>> figures = vesk.hrv(rec, correct="auto")
>>> table = vesk.summary(["rest_rri.txt", "08012805.txt"], epochs=300)
>>> study = vesk.summary("study", correct="auto")  # every recording in the folder
"""

import numbers
import os

import numpy as np

from vesk._errors import RefusedError, UsageError
from vesk import _vesk

__all__ = ["read", "resample", "classify", "correct", "hrv", "spectrum", "summary",
           "Recording", "RefusedError", "UsageError"]
__version__ = _vesk.version


def _text(argument, value):
    """A keyword's value as the text of its option."""
    if isinstance(value, (bool, np.bool_)):
        return "true" if value else "false"
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        return repr(float(value))
    if isinstance(value, str):
        return value
    if isinstance(value, (tuple, list)) and len(value) == 2:  # range=(300, 2000)
        return _text(argument, value[0]) + ":" + _text(argument, value[1])
    raise UsageError(f"{argument}: takes a str or a number, not {type(value).__name__}",
                     argument)


def _settings(*pairs, keywords=None):
    """The (argument, keyword, text) triples of the arguments given: those
    that are not None, then those of `keywords` (a call's **settings)."""
    out = []
    for argument, value, *keyword in pairs:
        if value is not None:
            out.append((argument, keyword[0] if keyword else argument, _text(argument, value)))
    for argument, value in (keywords or {}).items():
        if value is not None:
            out.append((argument, argument, _text(argument, value)))
    return out


def _source(x, argument):
    """A call's input for the extension: a Recording's handle, or the values
    as a one-dimensional contiguous float64 array."""
    if isinstance(x, Recording):
        return x._handle
    try:
        values = np.ascontiguousarray(x, dtype=np.float64)
    except (TypeError, ValueError) as e:
        raise UsageError(f"{argument}: takes a Recording or an array of R-R intervals ({e})",
                         argument) from None
    if values.ndim != 1:
        raise UsageError(f"{argument}: takes a one-dimensional array of R-R intervals, not "
                         f"one of shape {values.shape}", argument)
    return values


class Recording:
    """A recording as :func:`read` loads it from its file.

    What the command reads from the same file with the same settings: the
    intervals in the unit the file states or ``unit`` chose, each interval's
    place in the file (for messages), and the flags of the range and change
    rules, the annotations and the beat classes (with the reading's
    ``range``). Every function that takes intervals takes a Recording too,
    and then runs on the recording as read, naming its places in the file
    as the command does; the ``unit`` argument is not read for it.

    Not made directly: :func:`read` makes them. The arrays are read-only.

    Attributes
    ----------
    intervals_ms : numpy.ndarray of float64
        The intervals in milliseconds, each value × 1000/u rounded once (u
        the unit's parts of a second), as the figures take them.
    beat_times_s : numpy.ndarray of float64
        The time of the beat that ends each interval, in seconds, where the
        resampler places it: the running sum of the intervals as read (the
        first value is the first beat's time), over u.
    unit : str
        The unit of the intervals as read: ``"ms"``, ``"cs"`` (1/100 s) or
        ``"s"``; the one the file states, the one ``unit`` names, or the one
        ``unit="auto"`` chose by the median.
    flags : numpy.ndarray of bool
        For each interval, whether any rule or beat class flags it.
    reasons : list of str
        For each interval, why, as the report's ``reason`` column gives it
        (``"change;ectopic"``, ``"range"``, ``"annotation V"``; ``""`` for
        none).
    start_time : datetime.datetime or None
        The recording's start as the file states it (Polar HRM: Date and
        StartTime; FIT: time_created, else the first timestamp; WFDB: the
        record's base time and date; EDF: its start date and time), to the
        microsecond: aware, in UTC, where the file states UTC (FIT), else
        naive, on the device's clock; None where it states none (plain text,
        tables).
    path : str
        The file, as given.
    format : str
        The reader that read it: ``"plain"``, ``"hrm"``, ``"csv"``,
        ``"wfdb"`` (annotations, or a record's signal), ``"fit"`` or ``"edf"``.
    messages : list of str
        What reading it said, as the command's standard error does (``rec.hrm:
        read as hrm: 19001 intervals, in milliseconds as the file states``).
    """

    __slots__ = ("_handle", "_arrays")

    def __init__(self, handle):
        self._handle = handle
        self._arrays = {}

    def _array(self, name):
        if name not in self._arrays:
            values = getattr(self._handle, name)()
            values.flags.writeable = False
            self._arrays[name] = values
        return self._arrays[name]

    @property
    def intervals_ms(self):
        return self._array("intervals_ms")

    @property
    def beat_times_s(self):
        return self._array("beat_times_s")

    @property
    def flags(self):
        return self._array("flags")

    @property
    def reasons(self):
        return self._handle.reasons()

    @property
    def unit(self):
        return self._handle.unit

    @property
    def start_time(self):
        return self._handle.start_time

    @property
    def path(self):
        return os.fsdecode(self._handle.path)

    @property
    def format(self):
        return self._handle.format

    @property
    def messages(self):
        return self._handle.messages

    def __len__(self):
        return len(self._handle)

    def __repr__(self):
        return f"<vesk.Recording {self.path!r}: {len(self)} intervals in {self.unit}>"


def read(path, format="auto", unit="auto", column=None, times=None, channel=None,
         beats="auto", **settings):
    """Reads a recording from its file, as the command reads an input.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file: one R-R interval per line, a Polar HRM file (R-R mode), a
        CSV/TSV table with an interval column or beat times, WFDB
        annotations (``NAME.atr`` with ``NAME.hea`` beside it), a FIT file
        (HRV messages, or a chest strap's beats), or an ECG: a WFDB record
        (``NAME``, ``NAME.hea`` or ``NAME.dat``) or an EDF, EDF+, BDF or
        BDF+ file, whose beats come from its annotations or the QRS
        detector.
    format : {"auto", "plain", "hrm", "csv", "wfdb", "fit", "edf"}
        The reader (``--format``): by content, or the one named.
    unit : {"auto", "s", "cs", "ms"}
        The unit of the values where the file states none (``--unit``):
        ``"auto"`` by the median (below 10: seconds; below 250: 1/100 s;
        else ms).
    column, times : str or int, optional
        A table's column of intervals or of beat times, by header name or
        number from 1 (``--column``, ``--times``).
    channel : str or int, optional
        An ECG input's channel, by name or number from 1 (``--channel``); by
        default the first named like an ECG lead (MLII, II, ECG, V1, ...),
        else the first.
    beats : {"auto", "annotations", "detect"}
        Where an ECG input's beats come from (``--beats``): its beat
        annotations where it has them, else the detector.
    **settings
        ``range="MIN:MAX"`` (or a pair of numbers): the plausible intervals
        in ms (``--range``, default 250:2500), for the flags, the unit's
        check and the detector; ``annotator="EXT"``: the extension of WFDB
        annotations; ``beat_label="TEXT"``: the label of an EDF+ file's beat
        annotations (``--beat-label``).

    Returns
    -------
    Recording

    Raises
    ------
    RefusedError
        The file cannot be read as a recording (the message names the line
        or byte), as the command refuses it.
    UsageError
        A bad argument.

    Examples
    --------
    >>> rec = vesk.read("14121501.hrm")
    >>> rec.unit, len(rec), rec.start_time
    ('ms', 19001, datetime.datetime(2014, 12, 15, 19, 59, 34))
    """
    name = os.fsencode(path)
    handle = _vesk.read(name, _settings(("format", format), ("unit", unit), ("column", column),
                                        ("times", times), ("channel", channel),
                                        ("beats", None if beats == "auto" else beats),
                                        keywords=settings))
    return Recording(handle)


def resample(intervals, unit="ms", rate=4):
    """The resampled series: the cubic spline through the beats, sampled at
    ``rate`` hertz, exactly as ``vesk-resample`` writes it.

    The legacy program's spline: each interval at the time of the beat that
    ends it (the running sum of the intervals, the first value the first
    beat's time), a natural start and an end slope of -1, sampled on the
    legacy grid of the beats' span.

    Parameters
    ----------
    intervals : array_like or Recording
        R-R intervals.
    unit : {"ms", "cs", "s", "auto"}
        Their unit (``--unit``); not read for a Recording.
    rate : int
        Samples a second, 1 to 1000 (``--rate``).

    Returns
    -------
    numpy.ndarray of float64
        Every sample: the doubles whose text with ``--digits 17`` is what
        the command writes.

    Raises
    ------
    RefusedError
        The command refuses the intervals (a value that is no interval,
        beats that do not advance, too few samples), naming the place.
    UsageError
        A bad argument.
    """
    return _vesk.resample(_source(intervals, "intervals"),
                          _settings(("unit", unit), ("rate", rate)))


def classify(intervals, unit="ms", **settings):
    """The flags of each interval, by rule and by beat class, as the report
    (``--report``) gives them.

    The rules: ``range``, outside the plausible intervals (``--range``,
    default 250 to 2500 ms); ``change``, differing by more than 20 % from the
    interval before (Malik et al., Eur. Heart J. 10 (1989) 1060-1074);
    ``annotation``, a beat a database labels other than normal. The beat
    classes of Lipponen and Tarvainen (J. Med. Eng. Technol. 43 (2019)
    173-181): ``ectopic``, ``long``, ``short``, ``missed``, ``extra``.

    Parameters
    ----------
    intervals : array_like or Recording
        R-R intervals.
    unit : {"ms", "cs", "s", "auto"}
        Their unit; not read for a Recording.
    **settings
        ``range``.

    Returns
    -------
    dict of str to numpy.ndarray of bool
        ``flagged`` (any of the others), ``range``, ``change``,
        ``annotation``, ``ectopic``, ``long``, ``short``, ``missed``,
        ``extra``; one entry per interval each.
    """
    return _vesk.classify(_source(intervals, "intervals"),
                          _settings(("unit", unit), keywords=settings))


def correct(intervals, unit="ms", method="auto", **settings):
    """The intervals after correction (``--correct METHOD``), and what became
    of each interval as read.

    ``auto`` corrects as Lipponen and Tarvainen do: an extra detection is
    merged with the next interval, a missed beat's interval split in two,
    and ectopic, long and short intervals replaced by cubic-spline
    interpolation over their kept neighbours. ``threshold:LEVEL`` replaces
    each interval that differs from the median of the 11 around it by more
    than LEVEL (``very-low``, ``low``, ``medium``, ``strong``, ``very-strong``:
    450 to 50 ms at 60 beats a minute, scaled with the heart rate; or a
    number of ms).

    Parameters
    ----------
    intervals : array_like or Recording
        R-R intervals.
    unit : {"ms", "cs", "s", "auto"}
        Their unit; not read for a Recording.
    method : str
        ``"auto"`` or ``"threshold:LEVEL"``.
    **settings
        ``range``.

    Returns
    -------
    intervals : numpy.ndarray of float64
        The corrected series, which the figures and the resampling take.
    actions : numpy.ndarray of str
        For each interval as read: ``"kept"``, ``"interpolated"``,
        ``"merged"`` or ``"split"``.

    Raises
    ------
    RefusedError
        The correction would change more than 20 % of the intervals, leave
        fewer than two, or the corrected series cannot be resampled.
    """
    corrected, actions = _vesk.correct(
        _source(intervals, "intervals"),
        _settings(("unit", unit), ("method", method, "correct"), keywords=settings))
    return corrected, np.array(actions, dtype=str)


def _figure_settings(unit, rate, method, detrend, correct, settings):
    # The spectrum's method and detrend are given only where they are not
    # the defaults, as the command's rules ("--detrend with --method lomb")
    # ask whether an option was given.
    return _settings(("unit", unit), ("rate", rate), ("correct", correct),
                     ("method", None if method == "welch" else method),
                     ("detrend", None if detrend == "linear" else detrend), keywords=settings)


def hrv(x, unit="ms", rate=4, method="welch", detrend="linear", correct="none", **settings):
    """The heart-rate variability figures of one recording: its row of the
    command's summary table (``--summary``), the columns from ``intervals``
    on.

    The figures are those of the intervals the resampler uses, in ms (each
    value × 1000/u, rounded once; with ``correct``, the corrected
    intervals): x_1 ... x_N, their successive differences d_i = x_{i+1} -
    x_i, sd(.) the standard deviation with N - 1 in the denominator. A
    figure its definition cannot give is NaN (the table's empty field).

    Parameters
    ----------
    x : array_like or Recording
        R-R intervals, or a recording read by :func:`read`.
    unit : {"ms", "cs", "s", "auto"}
        The unit of an array (``--unit``); not read for a Recording.
    rate : int
        Samples a second of the resampled series (``--rate``), whose
        spectrum gives the bands.
    method : {"welch", "lomb", "ar"}
        The spectrum's estimate (``--method``).
    detrend : str
        ``"none"``, ``"constant"``, ``"linear"`` or ``"smoothness[:LAMBDA]"``
        (``--detrend``).
    correct : str
        ``"none"``, ``"auto"`` or ``"threshold:LEVEL"`` (``--correct``).
    **settings
        The command's other settings of the figures: ``range``, ``strict``
        (True: refuse flagged intervals), ``segment``, ``overlap``,
        ``window`` (Welch), ``order`` (AR).

    Returns
    -------
    dict
        Keyed by the summary's column names, floats (counts too) with NaN
        where the table leaves a field empty, and the two settings ``method``
        and ``detrend`` as str:

        ``intervals``, ``duration_s``, ``flagged``, ``corrected``
            N; the sum of the intervals in s; how many were flagged and (with
            ``correct``) replaced.
        ``corrected_pct``
            100 * corrected / intervals (0 without ``correct``).
        ``mean_rr_ms``, ``sdnn_ms``
            mean of x; sd(x).
        ``sdann_ms``, ``sdnni_ms``
            the recording cut into 5-minute segments as ``epochs=300``
            places them, the complete ones only: sd of the segments' mean
            intervals; the mean of their SDNNs (Task Force 1996). NaN with
            fewer than two (one) complete segments.
        ``rmssd_ms``
            sqrt(sum d^2 / (N - 1)).
        ``sdsd_ms``
            sd(d).
        ``nn50``, ``pnn50_pct``, ``nn20``, ``pnn20_pct``
            #{|d| > 50 ms}, 100 NN50 / (N - 1); the same for 20 ms.
        ``median_rr_ms``, ``iqr_rr_ms``
            the median; Q3 - Q1, by linear interpolation between the order
            statistics at (N - 1) q (numpy's default).
        ``cvnn``
            SDNN / mean.
        ``mean_hr_bpm``, ``sd_hr_bpm``, ``min_hr_bpm``, ``max_hr_bpm``
            of h_i = 60000 / x_i: mean, sd, minimum, maximum.
        ``hti``
            N / the largest count of a histogram of x in bins of 1000/128 ms
            from 0.
        ``tinn_ms``
            on that histogram, X the centre of the tallest bin and Y its
            count: M - N for the bin edges N below X's bin and M above it
            whose triangle q (0 outside [N, M], rising linearly to Y at X
            and falling to 0 at M) has the least sum over all bins of
            (count - q(centre))^2 (Task Force 1996).
        ``method``, ``detrend``
            the spectrum's settings.
        ``vlf_ms2``, ``lf_ms2``, ``hf_ms2``, ``total_ms2``
            the spectrum's power (in ms^2) over 0-0.04, 0.04-0.15 and
            0.15-0.4 Hz, each the trapezoidal integral over the frequencies
            lo <= f < hi, and their sum (Task Force of the ESC and NASPE,
            Circulation 93 (1996) 1043-1065). NaN when the series lasts 25 s
            or less.
        ``lf_hf``, ``lf_nu``, ``hf_nu``
            LF / HF; 100 LF / (LF + HF); 100 HF / (LF + HF).
        ``vlf_pct``, ``lf_pct``, ``hf_pct``
            each band as a percentage of ``total_ms2``.
        ``ln_vlf``, ``ln_lf``, ``ln_hf``
            the natural logarithm of each band's power in ms^2.
        ``vlf_peak_hz``, ``lf_peak_hz``, ``hf_peak_hz``
            each band's frequency of highest density.
        ``sd1_ms``, ``sd2_ms``, ``sd2_sd1``
            sqrt(var(d) / 2); sd((x_i + x_{i+1}) / sqrt 2) over the N - 1
            pairs; SD2 / SD1 (Brennan et al., IEEE Trans. Biomed. Eng. 48
            (2001) 1342-1347).
        ``sampen``
            sample entropy, m = 2, r = 0.2 SDNN, Chebyshev distance <= r,
            -ln(A / B) over the pairs of templates of length m + 1 and m,
            exact (Richman and Moorman, Am. J. Physiol. 278 (2000)
            H2039-H2049).
        ``dfa_alpha1``, ``dfa_alpha2``
            detrended fluctuation analysis: the least-squares slope of ln F(n)
            on ln n for box sizes n from 4 to 16, and from 16 to 64, boxes
            without overlap from the start, a line fitted in each (Peng et
            al., Chaos 5 (1995) 82-87).

    Raises
    ------
    RefusedError
        The command refuses the input (the message is the summary's for it).
    UsageError
        A bad argument, or settings the command's rules refuse together.

    Examples
    --------
    >>> f = vesk.hrv(vesk.read("rest_rri.txt"))
    >>> round(f["rmssd_ms"], 2)
    55.14
    """
    return _vesk.hrv(_source(x, "x"),
                     _figure_settings(unit, rate, method, detrend, correct, settings))


def _nan_for_null(value):
    if value is None:
        return float("nan")
    if isinstance(value, dict):
        return {k: _nan_for_null(v) for k, v in value.items()}
    return value


def spectrum(x, unit="ms", rate=4, method="welch", detrend="linear", correct="none",
             **settings):
    """The power spectrum of the resampled series and its band figures, as
    ``--spectrum`` writes them as JSON.

    Parameters are those of :func:`hrv`.

    Returns
    -------
    dict
        The JSON file's members: ``settings`` (every setting the method used
        and what it made of the series, with ``unit`` and ``method``), for
        AR ``ar`` (coefficients, variance), ``bands`` (vlf, lf, hf, total,
        lf_hf, lf_nu, hf_nu, vlf_peak, lf_peak, hf_peak, in the input unit
        squared), ``time`` and ``nonlinear`` (the figures of :func:`hrv`),
        and ``psd``, whose ``frequency`` (Hz) and ``power`` (the one-sided
        density) are numpy arrays of float64. A figure the JSON gives as
        null is NaN.

    Raises
    ------
    RefusedError
        The series is too short for a spectrum (25 s or less), the AR order
        is not below its samples, or the command refuses the input.
    UsageError
        A bad argument.
    """
    import json

    text = _vesk.spectrum(_source(x, "x"),
                          _figure_settings(unit, rate, method, detrend, correct, settings))
    members = {k: _nan_for_null(v) for k, v in json.loads(text).items()}
    members["psd"] = {k: np.array(v, dtype=np.float64) for k, v in members["psd"].items()}
    return members


def _names(paths):
    """The bytes of each path's name (one path is a list of one)."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    return [os.fsencode(p) for p in paths]


def _summary_settings(epochs, step, jobs, settings):
    """vesk.summary's keywords, and whether its folders are read with their
    subfolders (``recursive``, which is the reading of the names, not a
    setting of the request)."""
    settings = dict(settings)
    recursive = settings.pop("recursive", False)
    if not isinstance(recursive, (bool, np.bool_)):
        raise UsageError(f"recursive: is True or False, not {recursive!r}", "recursive")
    return bool(recursive), _settings(("epochs", epochs), ("step", step), ("jobs", jobs),
                                      keywords=settings)


def summary(paths, epochs=None, step=None, jobs=None, **settings):
    """The summary table of many recordings, as ``vesk-resample --summary``
    writes it: one row per recording (or per epoch), in the order of
    ``paths``, a refused recording's row included.

    Parameters
    ----------
    paths : str, bytes, os.PathLike, or an iterable of them
        The recordings' files, and folders: a folder stands for the
        recordings in it, as when the command is given one (each file whose
        content names a format, sorted by name; hidden files and Vesk's own
        outputs left out; a WFDB record's files, given together or found in
        a folder, are one recording).
    epochs : float, optional
        A row per epoch of this many seconds instead (``--epochs``, 10 to
        1e9): epoch k holds the intervals whose ending beat falls k S to
        (k + 1) S after the first beat.
    step : float, optional
        With ``epochs``, windows of that length that start every ``step``
        seconds (``--step``, 0.1 s to ``epochs``): window k holds the
        intervals whose ending beat falls k T to k T + S after the first
        beat.
    jobs : int, optional
        Recordings processed side by side, each by a worker of its own (the
        table is the same whatever the number); by default one per CPU this
        process may use.
    **settings
        The command's settings of the reading and the figures: ``format``,
        ``unit`` (default ``"auto"``), ``column``, ``times``, ``annotator``,
        ``channel``, ``beats``, ``beat_label``, ``range``, ``strict``,
        ``correct``, ``rate``, ``method``, ``order``, ``segment``,
        ``overlap``, ``window``, ``detrend`` (those of :func:`read` and
        :func:`hrv`), and ``recursive=True`` (``--recursive``): a folder's
        subfolders too.

    Returns
    -------
    pandas.DataFrame
        The table's columns in its order, equal to the command's table for
        the same inputs and settings: ``file``, ``status`` (``"ok"``,
        ``"partial"`` for a window that ends after the last beat, or
        ``"refused"``), ``message`` (for a refused recording, what the command
        says about it), ``epoch_start_s``, ``epoch_end_s``, ``start_time``
        (the row's start as ISO 8601 text, where the file states its start),
        ``unit``, then the figures of :func:`hrv`. The text columns are of dtype object (str),
        every other float64 (counts too); an empty field is NaN. Without
        pandas, a list of dicts, a row each. (The command also refuses an
        input whose result file would be another's, two inputs of one name
        with ``--out-dir``; the module writes no result, so that refusal
        does not arise.)

    Raises
    ------
    UsageError
        A bad argument. (A refused recording is a row, never an error.)

    Examples
    --------
    >>> table = vesk.summary("study", epochs=300, correct="auto")  # the folder's recordings
    >>> by_file = table[table.status == "ok"].groupby("file").rmssd_ms.median()
    """
    recursive, keywords = _summary_settings(epochs, step, jobs, settings)
    columns = _vesk.summary(_names(paths), keywords, recursive)
    try:
        import pandas
    except ImportError:
        names = [name for name, _ in columns]
        values = [v.tolist() if isinstance(v, np.ndarray) else v for _, v in columns]
        return [dict(zip(names, row)) for row in zip(*values)]
    # Text columns are lists (of str and NaN), of dtype object even where
    # every field is empty; the others float64 arrays.
    return pandas.DataFrame({name: pandas.Series(values, dtype=object)
                             if isinstance(values, list) else values
                             for name, values in columns})
