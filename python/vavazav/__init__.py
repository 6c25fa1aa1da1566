"""Read the market data of a VELTRANO installation as pandas DataFrames.

    import vavazav
    cat = vavazav.open()                       # the platform's registry, as the viewer
    cat = vavazav.open(registry="~/.wine/system.reg")
    s = cat.stock("SZ000001")
    s.bars("day")                              # DataFrame indexed by time

Prices, volumes and amounts are stored as float32; every such value becomes the float64 of its
shortest decimal text, so a close stored as 6.98f compares equal to 6.98. Times are naive
pandas Timestamps in the market's local time, as stored. Every DataFrame has English
snake_case columns and, in ``df.attrs["labels"]``, the viewer's Chinese header of each column.
"""

from __future__ import annotations

import datetime as _datetime
import os as _os
import sys as _sys

import numpy as _np

import typing as _typing

from vavazav import _build

try:
    from vavazav import _core
except ImportError:
    # A module built for another minor version has another file name: say which, rather than
    # the "partially initialized module" Python reports.
    if _sys.version_info[:2] != _build.PYTHON:
        raise ImportError(
            "vavazav was built for Python %d.%d, this is Python %d.%d: install it with this "
            "interpreter (python3 -m pip install --no-build-isolation .)"
            % (_build.PYTHON + _sys.version_info[:2])) from None
    raise

from vavazav import _arguments  # noqa: E402 - after _core, whose figures it checks against

__version__: str = _build.VERSION

# The annotations are for type checkers only (never evaluated), so their names stay out of the
# module: dir(vavazav) shows its interface.
del annotations
if _typing.TYPE_CHECKING:
    from typing import Any, Dict, Iterable, Iterator, List, Optional, Union

    import pandas

    # What start and end accept.
    TimeBound = Union[None, str, _datetime.date, _datetime.datetime, _np.datetime64]

# vavazav.open() is the entry point, but a star import must not shadow the built-in open().
__all__ = ["Catalog", "Stock", "DataError", "LABELS", "indicators"]

DataError = _core.DataError
DataError.__doc__ = ("A data file could not be opened or read (the data layer's message, for "
                     "example \"Stream read error\"), or the installation was not found.")

def _labels(kind):
    """{name: header} of a kind's data columns, from the tables the viewer's grids use."""
    return {name: header for name, header, _type in _core.columns(kind)}


_BAR_LABELS = _labels("bars")
_TICK_LABELS = _labels("ticks")
# The quote's trade count, which the grid does not show, comes last.
_QUOTE_LABELS = dict(_labels("quote"), trade_count="总笔数")
_EXRIGHTS_LABELS = _labels("exrights")
_FINANCE_LABELS = _labels("finance")
_DIVIDEND_LABELS = _labels("dividends")

# The viewer shows no stock listing; the listing keeps the exporter's headers.
_STOCK_LABELS = {"key": "key", "market": "market", "slot": "slot", "code": "code", "name": "name"}

#: The Chinese header of every column, by kind: "bars", "ticks", "quote", "exrights",
#: "finance", "stocks".
LABELS = {"bars": _BAR_LABELS, "ticks": _TICK_LABELS, "quote": _QUOTE_LABELS,
          "exrights": _EXRIGHTS_LABELS, "finance": _FINANCE_LABELS,
          "dividends": _DIVIDEND_LABELS, "stocks": _STOCK_LABELS}


def _pandas():
    import pandas
    return pandas


def _times(seconds):
    """int64 seconds since 1970-01-01 (no time-zone shift) as datetime64[ns]."""
    return _np.asarray(seconds, dtype=_np.int64).astype("datetime64[s]").astype("datetime64[ns]")


def _dates(numbers):
    """yyyymmdd integers as datetime64[ns]; NaT where a number is no valid date (0, 20231350)."""
    pd = _pandas()
    text = pd.Series(_np.asarray(numbers, dtype=_np.int64)).astype(str)
    return pd.to_datetime(text, format="%Y%m%d", errors="coerce").to_numpy()


def _frame(names, arrays, labels, time_columns=(), index=None, mask=None):
    pd = _pandas()
    data = {}
    for name in names:
        values = arrays[name] if mask is None else arrays[name][mask]
        data[name] = _times(values) if name in time_columns else values
    frame = pd.DataFrame(data, columns=names)
    if index is not None:
        frame = frame.set_index(index)
    frame.attrs["labels"] = {name: labels[name] for name in names}
    return frame


def _wine_prefix():
    # As the data layer chooses it: $WINEPREFIX, else ~/.wine.
    return _os.environ.get("WINEPREFIX") or _os.path.join(_os.path.expanduser("~"), ".wine")


def _not_found(error, registry):
    """The data layer's message of a failed discovery with what was looked for, in English."""
    key = "HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO"
    if registry is not None:
        where = f"the key {key} in the registry file {registry}"
    elif _sys.platform == "win32":
        where = f"the key {key} in the Windows registry (its 32-bit view first)"
    else:
        where = (f"the key {key} in {_os.path.join(_wine_prefix(), 'system.reg')} (the Wine "
                 f"prefix: $WINEPREFIX, else ~/.wine)")
    return DataError(f"{error} (looked for {where}; vavazav.open(registry=\"PREFIX/system.reg\") "
                     f"reads the installation of another prefix)")


def open(registry: Union[None, str, _os.PathLike] = None) -> Catalog:  # noqa: A001 - the module's entry point, vavazav.open()
    """Open the catalog of an installation.

    registry: None for the platform's registry, as the viewer reads it (on Linux the Wine
    prefix $WINEPREFIX or ~/.wine); or the path of a registry in .reg text form, a Wine
    prefix's system.reg, whose folder maps the C:\\ paths through its dosdevices.
    Raises DataError when the installation or its markets are not found, or a required data
    file cannot be opened; its message says what was looked for. A Catalog is a context
    manager: ``with vavazav.open() as cat:`` closes it at the end.
    """
    if registry is not None:
        if not isinstance(registry, (str, bytes, _os.PathLike)):
            raise TypeError(f"registry must be None or the path of a .reg file, not "
                            f"{type(registry).__name__}")
        registry = _os.path.expanduser(_os.fsdecode(registry))
    try:
        core = _core.Catalog(registry)
    except DataError as error:
        if registry is not None and not _os.path.exists(registry):
            raise DataError(f"{error} (the registry file {registry} does not exist)") from None
        if not str(error).startswith("无"):
            raise
        raise _not_found(error, registry) from None
    return Catalog(core)


class Catalog:
    """The markets and stocks of one installation. Use vavazav.open() to make one.

    ``cat["SZ000001"]`` and ``cat.stock(key)`` find a stock, ``key in cat`` tests for one,
    ``len(cat)`` counts the listed stocks and ``for stock in cat`` visits them in listing order.
    """

    def __init__(self, core: _core.Catalog) -> None:
        self._open = core

    @property
    def _core(self):
        if self._open is None:
            raise ValueError("the catalog is closed")
        return self._open

    def close(self) -> None:
        """Drops the catalog's files; stocks taken from it stay usable."""
        self._open = None

    def __enter__(self) -> Catalog:
        return self

    def __exit__(self, *exception: Any) -> bool:
        self.close()
        return False

    @property
    def markets(self) -> List[str]:
        """The market names in registry order, for example ['SZ', 'SH']."""
        return self._core.markets()

    @property
    def inst_path(self) -> str:
        """The installation directory as the registry names it."""
        return self._core.inst_path()

    def _listing(self):
        markets, slots, codes, names = self._core.listing()
        keys = [m + c for m, c in zip(markets, codes)]
        return keys, markets, slots, codes, names

    def stocks(self) -> pandas.DataFrame:
        """Every stock, in listing order: a DataFrame with the columns key ("SZ000001"),
        market (categorical), slot, code and name."""
        pd = _pandas()
        keys, markets, slots, codes, names = self._listing()
        frame = pd.DataFrame({"key": keys, "market": pd.Categorical(markets, self.markets),
                              "slot": slots, "code": codes, "name": names})
        frame.attrs["labels"] = dict(_STOCK_LABELS)
        return frame

    def _find(self, key):
        """The core stock of a key in any accepted form, or None."""
        found = self._core.find_all(_arguments.key(key))
        if len(found) > 1:
            markets = " and ".join(s.market for s in found)
            raise KeyError(f"{key!r} is a code of {markets}: write the market with it, as "
                           f"{found[0].market + key.strip()!r}")
        return found[0] if found else None

    def stock(self, key: str) -> Stock:
        """The stock of a key: "SZ000001" (market, then code; the market case-insensitive, blanks
        around the key ignored), "000001.SZ", or a bare code "000001" that one market has.
        KeyError when there is none (or when several markets have a bare code)."""
        found = self._find(key)
        if found is None:
            raise KeyError(key)
        return Stock(found)

    def __getitem__(self, key: str) -> Stock:
        return self.stock(key)

    def __contains__(self, key: object) -> bool:
        try:
            return self._find(key) is not None
        except (KeyError, TypeError):
            return False

    def __len__(self) -> int:
        return len(self._core.listing()[0])

    def __iter__(self) -> Iterator[Stock]:
        for key in self._listing()[0]:
            found = self._core.find(key)
            if found is not None:
                yield Stock(found)

    def bars(self, keys: Union[None, str, Iterable[str]] = None, kind: str = "day",
             start: TimeBound = None, end: TimeBound = None, adjust: Optional[str] = None,
             count: int = 1, period: Optional[str] = None) -> pandas.DataFrame:
        """The bars of many stocks as one long DataFrame indexed by (key, time), in the order
        of the keys, each stock's bars oldest first; columns as Stock.bars().

        keys: None for every listed stock, one key, or a list of keys (any form stock()
            accepts; the index holds them as "SZ000001"). KeyError for a key with no stock.
        The other arguments as for Stock.bars().
        """
        pd = _pandas()
        request = _arguments.bar_request(kind, count, adjust, period)
        bounds = _arguments.time_bounds(start, end)
        if keys is None:
            stocks = list(self)
        else:
            stocks = [self.stock(k) for k in ([keys] if isinstance(keys, str) else keys)]
        parts = [s._bars_array(request, bounds) for s in stocks]
        names = [s.key for s in stocks]
        lengths = _np.array([len(p) for p in parts], dtype=_np.int64)
        rows = _np.concatenate(parts) if parts else _np.empty(0, dtype=_BAR_DTYPE)
        values = _np.empty((6, len(rows)), dtype=_np.float64)
        for k, name in enumerate(_BAR_COLUMNS):
            values[k] = rows[name]
        # Keys as codes into the list of names: a repeated key keeps its place, not a sort.
        key_codes = _np.repeat(_np.arange(len(names)), lengths)
        time_codes, times = pd.factorize(rows["time"].astype("datetime64[ns]"), sort=True)
        index = pd.MultiIndex(levels=[pd.Index(names, dtype=object), pd.DatetimeIndex(times)],
                              codes=[key_codes, time_codes], names=["key", "time"],
                              verify_integrity=False)
        frame = pd.DataFrame(values.T, index=index, columns=list(_BAR_COLUMNS), copy=False)
        frame.attrs["labels"] = dict(_BAR_LABELS)
        return frame

    def __repr__(self):
        if self._open is None:
            return "<vavazav.Catalog closed>"
        return f"<vavazav.Catalog {self.inst_path!r} markets={self.markets}>"


_BAR_COLUMNS = ("open", "high", "low", "close", "volume", "amount")
_BAR_DTYPE = _np.dtype([("time", "M8[s]")] + [(name, "f8") for name in _BAR_COLUMNS])


class Stock:
    """One stock. It keeps its market's files open by itself: it stays usable after its
    Catalog is dropped. Every time series takes start and end (inclusive; a date, a datetime,
    a pandas Timestamp or an ISO text; an end given as a date includes that whole day)."""

    def __init__(self, core: _core.Stock) -> None:
        self._core = core

    @property
    def code(self) -> str:
        """The stock code, for example "000001"."""
        return self._core.code

    @property
    def name(self) -> str:
        """The stock's name."""
        return self._core.name

    @property
    def market(self) -> str:
        """The market name, for example "SZ"."""
        return self._core.market

    @property
    def key(self) -> str:
        """Market and code, for example "SZ000001"."""
        return self.market + self.code

    def _bars_array(self, request, bounds):
        kind, count, adjust, period = request
        rows = self._core.bars(kind, period, count, adjust)
        mask = _arguments.within(rows["time"], *bounds)
        return rows if mask is None else rows[mask]

    def bars_numpy(self, kind: str = "day", *, count: int = 1, adjust: Optional[str] = None,
                   period: Optional[str] = None, start: TimeBound = None,
                   end: TimeBound = None) -> _np.ndarray:
        """The bars as a numpy structured array (time datetime64[s], open, high, low, close,
        volume, amount float64), oldest first; the one copy made from the data layer.
        Arguments as for bars()."""
        return self._bars_array(_arguments.bar_request(kind, count, adjust, period),
                                _arguments.time_bounds(start, end))

    def bars(self, kind: str = "day", *, count: int = 1, adjust: Optional[str] = None,
             period: Optional[str] = None, start: TimeBound = None,
             end: TimeBound = None) -> pandas.DataFrame:
        """The bar series as a DataFrame indexed by a DatetimeIndex named "time", oldest first,
        with the columns open, high, low, close, volume, amount.

        kind: "day" or "minute".
        count: an int; for "day" n-day bars (1 = daily); for "minute" n-minute bars (1 = the
            1-minute series, 5 = the 5-minute series, other counts build on them).
        adjust: None for the stored prices, "forward" (or "qfq") for prices before each
            ex-rights date adjusted as the viewer's 除权 box does (前复权), "backward" (or "hfq")
            for prices after each ex-rights date brought to the level before it (后复权).
        period: None (the kind's own), or "week"/"W" (ISO, Monday to Sunday), "month"/"M",
            "quarter"/"Q", "year"/"Y" for calendar bars of the daily series, stamped with the
            period's last trading day; count must then be 1.
        start, end: the first and last time wanted (see the class).
        Today's bar(s) are included (from the latest quote or the ticks).
        """
        rows = self.bars_numpy(kind, count=count, adjust=adjust, period=period, start=start,
                               end=end)
        pd = _pandas()
        values = _np.empty((6, len(rows)), dtype=_np.float64)
        for k, name in enumerate(_BAR_COLUMNS):
            values[k] = rows[name]
        index = pd.DatetimeIndex(rows["time"].astype("datetime64[ns]"), name="time")
        frame = pd.DataFrame(values.T, index=index, columns=list(_BAR_COLUMNS), copy=False)
        frame.attrs["labels"] = dict(_BAR_LABELS)
        return frame

    def ticks(self, *, start: TimeBound = None, end: TimeBound = None) -> pandas.DataFrame:
        """The ticks of the day indexed by time, oldest first: trade_count, price,
        current_volume, is_buy, ask_price_1..5, bid_price_1..5, ask_volume_1..5,
        bid_volume_1..5, volume and amount (both cumulative over the day)."""
        names, arrays = self._core.ticks()
        mask = _arguments.within(arrays["time"], *_arguments.time_bounds(start, end))
        return _frame(names, arrays, _TICK_LABELS, time_columns=("time",), index="time",
                      mask=mask)

    def quote(self) -> Dict[str, Any]:
        """The latest quote, read afresh, as a dict (time a pandas Timestamp); empty when the
        stock has none. LABELS["quote"] holds the headers; quote_frame() gives a DataFrame."""
        values = self._core.quote()
        if values:
            values["time"] = _pandas().Timestamp(int(values["time"]), unit="s")
        return values

    def quote_frame(self) -> pandas.DataFrame:
        """The latest quote, read afresh, as a one-row DataFrame indexed by time (no rows when
        the stock has none)."""
        pd = _pandas()
        values = self.quote()
        names = list(_QUOTE_LABELS)
        if values:
            frame = pd.DataFrame([values], columns=names).set_index("time")
        else:
            frame = pd.DataFrame(columns=names).astype({"time": "datetime64[ns]"}).set_index("time")
        frame.attrs["labels"] = {name: _QUOTE_LABELS[name] for name in names}
        return frame

    def exrights(self, *, start: TimeBound = None,
                 end: TimeBound = None) -> pandas.DataFrame:
        """The ex-rights records in file order, indexed by date: bonus_ratio, rights_ratio
        (shares per share held), rights_price and dividend (yuan per share)."""
        names, arrays = self._core.exrights()
        seconds = _np.asarray(arrays["date"], dtype=_np.int64)
        mask = _arguments.within(seconds, *_arguments.time_bounds(start, end))
        return _frame(names, arrays, _EXRIGHTS_LABELS, time_columns=("date",), index="date",
                      mask=mask)

    def finance(self) -> pandas.DataFrame:
        """The financial data as a one-row DataFrame: report_date, update_date, listing_date
        (datetime64; NaT where the stored number is no valid yyyymmdd date) and the 48 figures
        in the viewer's order."""
        pd = _pandas()
        values = self._core.finance()
        names = list(_FINANCE_LABELS)
        frame = pd.DataFrame([values], columns=names) if values else pd.DataFrame(columns=names)
        for name in ("report_date", "update_date", "listing_date"):
            frame[name] = _dates(frame[name].astype("int64"))
        frame.attrs["labels"] = dict(_FINANCE_LABELS)
        return frame

    def dividends(self) -> pandas.DataFrame:
        """分红送配: the ex-rights events newest first, per 10 shares as people quote them: date,
        bonus_per_10, rights_per_10, rights_price, dividend_per_10 (yuan), description
        ("10送3股派2元") and adjusted_price (what an earlier price p becomes, "(p-0.2)/1.3")."""
        names, arrays = self._core.dividends()
        return _frame(names, arrays, _DIVIDEND_LABELS, time_columns=("date",))

    def __repr__(self):
        return f"<vavazav.Stock {self.key} {self.name}>"


# vavazav.indicators.macd(bars) and the others, without a separate import.
from vavazav import indicators  # noqa: E402
