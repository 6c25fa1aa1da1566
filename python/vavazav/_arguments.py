"""The checks of the package's arguments: each error names the argument and what it accepts."""

import datetime as _datetime
import operator as _operator
import re as _re

import numpy as _np

from vavazav import _core

KINDS = ("day", "minute")

# Canonical name by every accepted spelling; the letters are those of pandas' offsets.
_ADJUST = {"forward": "forward", "backward": "backward", "qfq": "forward", "hfq": "backward"}
_PERIODS = {"day": "day", "week": "week", "month": "month", "quarter": "quarter", "year": "year",
            "D": "day", "W": "week", "M": "month", "Q": "quarter", "Y": "year"}

# The period counts the viewer, the exporter and the module share.
_MAX_COUNT = _core.MAX_COUNT


def _type_name(value):
    return type(value).__name__


def _choices(names):
    return ", ".join(repr(n) for n in names)


def kind(value):
    if not isinstance(value, str):
        raise TypeError(f"kind must be a str ({_choices(KINDS)}), not {_type_name(value)}")
    if value not in KINDS:
        raise ValueError(f"kind must be {_choices(KINDS)}, not {value!r}")
    return value


def count(value):
    """An int from 1 to MAX_COUNT (9999); None means 1. 2.5 or True is not a count."""
    if value is None:
        return 1
    if isinstance(value, bool):
        raise TypeError("count must be an int, not bool")
    try:
        number = _operator.index(value)
    except TypeError:
        raise TypeError(f"count must be an int (1, 5, 15, ...), not {_type_name(value)} "
                        f"{value!r}") from None
    if not 1 <= number <= _MAX_COUNT:
        raise ValueError(f"count must be from 1 to {_MAX_COUNT}, not {number}")
    return number


def _spelling(name, value, spellings):
    """None, or the canonical name of one of `spellings` (by every accepted spelling)."""
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{name} must be None or a str ({_choices(spellings)}), not "
                        f"{_type_name(value)}")
    if value not in spellings:
        raise ValueError(f"{name} must be None, {_choices(spellings)}, not {value!r}")
    return spellings[value]


def adjust(value):
    return _spelling("adjust", value, _ADJUST)


def period(value):
    return _spelling("period", value, _PERIODS)


def bar_request(kind_value, count_value, adjust_value, period_value):
    """(kind, count, adjust, period) checked and in their canonical names."""
    request = (kind(kind_value), count(count_value), adjust(adjust_value), period(period_value))
    k, n, _, p = request
    if p is not None and p != k:
        if k != "day":
            raise ValueError(f"period={period_value!r} works with kind='day' only")
        if n != 1:
            raise ValueError(f"period={period_value!r} takes no count (count={n}): calendar bars "
                             f"are whole periods")
    return request


_DATE_ONLY = _re.compile(r"^\s*\d{4}-?\d{2}-?\d{2}\s*$")
_DAY = 86400


def _seconds(name, value):
    """(seconds since 1970 in the market's local time, whether only a date was given)."""
    import pandas as pd
    date_only = False
    if isinstance(value, str):
        date_only = bool(_DATE_ONLY.match(value))
        try:
            stamp = pd.Timestamp(value.strip())
        except ValueError:
            raise ValueError(f"{name} must be a date or time such as '2024-01-31' or "
                             f"'2024-01-31 14:30', not {value!r}") from None
    elif isinstance(value, (_datetime.datetime, _np.datetime64, pd.Timestamp)):
        stamp = pd.Timestamp(value)
    elif isinstance(value, _datetime.date):
        stamp, date_only = pd.Timestamp(value), True
    else:
        raise TypeError(f"{name} must be None, a date, a datetime, a pandas Timestamp or a text "
                        f"such as '2024-01-31', not {_type_name(value)}")
    if stamp is pd.NaT:
        raise ValueError(f"{name} must be a date or time, not NaT")
    if stamp.tzinfo is not None:
        raise ValueError(f"{name} must be naive: times are the market's local time as stored "
                         f"(use .tz_localize(None)), not {stamp}")
    return stamp.value // 10**9, date_only


def time_bounds(start, end):
    """Inclusive bounds in seconds, or None; an end given as a date includes that whole day."""
    low = high = None
    if start is not None:
        low, _ = _seconds("start", start)
    if end is not None:
        high, date_only = _seconds("end", end)
        if date_only:
            high += _DAY - 1
    return low, high


def within(times, low, high):
    """The mask of the times (int64 seconds or datetime64) inside the inclusive bounds; None when
    there are no bounds."""
    if low is None and high is None:
        return None
    seconds = _np.asarray(times)
    if seconds.dtype.kind == "M":
        seconds = seconds.astype("datetime64[s]").astype(_np.int64)
    mask = _np.ones(len(seconds), dtype=bool)
    if low is not None:
        mask &= seconds >= low
    if high is not None:
        mask &= seconds <= high
    return mask


def key(value):
    """A key as a str; its forms ("SZ000001", "000001.SZ", a bare code) are read by the catalog,
    as the exporter's are."""
    if not isinstance(value, str):
        raise TypeError(f"key must be a str such as 'SZ000001', '000001.SZ' or '000001', not "
                        f"{_type_name(value)}")
    return value
