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

import os

import numpy as np

from vavazav import _core

__all__ = ["open", "Catalog", "Stock", "DataError", "LABELS"]

DataError = _core.DataError
DataError.__doc__ = ("A data file could not be opened or read (the data layer's message, for "
                     "example \"Stream read error\"), or the installation was not found.")

_LEVELS = [("ask_price", "卖出价"), ("bid_price", "买入价"), ("ask_volume", "卖出量"),
           ("bid_volume", "买入量")]


def _levels():
    return [(f"{stem}_{k}", f"{label}{k}") for stem, label in _LEVELS for k in range(1, 6)]


_BAR_LABELS = {"time": "时间", "open": "开盘", "high": "最高", "low": "最低", "close": "收盘",
               "volume": "成交量", "amount": "成交额"}

_TICK_LABELS = dict([("time", "时间"), ("trade_count", "笔数"), ("price", "最新价"),
                     ("current_volume", "现手"), ("is_buy", "买入")] + _levels() +
                    [("volume", "总手"), ("amount", "金额")])

_QUOTE_LABELS = dict([("time", "时间"), ("close", "收盘价"), ("open", "开盘价"), ("precision", "精度"),
                      ("current_volume", "现手数")] + _levels() +
                     [("volume", "总手"), ("amount", "金额"), ("high", "最高价"), ("low", "最低价"),
                      ("inside_volume", "内盘"), ("outside_volume", "外盘"), ("limit_up", "涨停价"),
                      ("limit_down", "跌停价"), ("prev_close", "昨收"), ("trade_count", "总笔数")])

_EXRIGHTS_LABELS = {"date": "日期", "bonus_ratio": "送股比例", "rights_ratio": "配股比例",
                    "rights_price": "配股价格", "dividend": "分红"}

_FINANCE_FIGURES = [
    ("earnings_per_share", "每股收益"), ("net_assets_per_share", "每股净资产"),
    ("return_on_equity", "净资产收益率"), ("operating_cash_per_share", "每股经营现金"),
    ("reserve_per_share", "每股公积金"), ("undistributed_per_share", "每股未分配"),
    ("equity_ratio", "股东权益比"), ("net_profit_growth", "净利润同比"),
    ("main_revenue_growth", "主营收入同比"), ("gross_margin", "销售毛利率"),
    ("adjusted_net_assets_per_share", "调整每股净资产"), ("total_assets", "总资产"),
    ("current_assets", "流动资产"), ("fixed_assets", "固定资产"),
    ("intangible_assets", "无形资产"), ("current_liabilities", "流动负债"),
    ("long_term_liabilities", "长期负债"), ("total_liabilities", "总负债"),
    ("shareholders_equity", "股东权益"), ("capital_reserve", "资本公积金"),
    ("operating_cash_flow", "经营现金流量"), ("investing_cash_flow", "投资现金流量"),
    ("financing_cash_flow", "筹资现金流量"), ("cash_increase", "现金增加额"),
    ("main_revenue", "主营收入"), ("main_profit", "主营利润"),
    ("operating_profit", "营业利润"), ("investment_income", "投资收益"),
    ("non_operating_balance", "营业外收支"), ("total_profit", "利润总额"),
    ("net_profit", "净利润"), ("undistributed_profit", "未分配利润"),
    ("total_shares", "总股本"), ("unrestricted_shares", "无限售股合计"),
    ("a_shares", "A股"), ("b_shares", "B股"), ("overseas_listed_shares", "境外上市股"),
    ("other_tradable_shares", "其它流通股"), ("restricted_shares", "限售合计股"),
    ("state_shares", "国家持股"), ("state_legal_person_shares", "国有法人股"),
    ("domestic_legal_person_shares", "境内法人股"),
    ("domestic_natural_person_shares", "境内自然人股"),
    ("other_promoter_shares", "其它发起人股"), ("raised_legal_person_shares", "募集法人股"),
    ("foreign_legal_person_shares", "境外法人股"),
    ("foreign_natural_person_shares", "境外自然人股"),
    ("preferred_or_other_shares", "优先股或其它"),
]
_FINANCE_LABELS = dict([("report_date", "报告期"), ("update_date", "更新日期"),
                        ("listing_date", "上市日期")] + _FINANCE_FIGURES)
_FINANCE_NAMES = [name for name, _ in _FINANCE_FIGURES]

# The viewer shows no stock listing; the listing keeps the exporter's headers.
_STOCK_LABELS = {"market": "market", "slot": "slot", "code": "code", "name": "name"}

#: The Chinese header of every column, by kind: "bars", "ticks", "quote", "exrights",
#: "finance", "stocks".
LABELS = {"bars": _BAR_LABELS, "ticks": _TICK_LABELS, "quote": _QUOTE_LABELS,
          "exrights": _EXRIGHTS_LABELS, "finance": _FINANCE_LABELS, "stocks": _STOCK_LABELS}


def _pandas():
    import pandas
    return pandas


def _times(seconds):
    """int64 seconds since 1970-01-01 (no time-zone shift) as datetime64[ns]."""
    return np.asarray(seconds, dtype=np.int64).astype("datetime64[s]").astype("datetime64[ns]")


def _frame(names, arrays, labels, time_columns=(), index=None):
    pd = _pandas()
    data = {}
    for name in names:
        values = arrays[name]
        data[name] = _times(values) if name in time_columns else values
    frame = pd.DataFrame(data, columns=names)
    if index is not None:
        frame = frame.set_index(index)
    frame.attrs["labels"] = {name: labels[name] for name in names}
    return frame


def open(registry=None):  # noqa: A001 - the module's entry point, vavazav.open()
    """Open the catalog of an installation.

    registry: None for the platform's registry, as the viewer reads it (on Linux the Wine
    prefix $WINEPREFIX or ~/.wine); or the path of a registry in .reg text form, a Wine
    prefix's system.reg, whose folder maps the C:\\ paths through its dosdevices.
    Raises DataError when the installation or its markets are not found, or a required data
    file cannot be opened.
    """
    if registry is not None:
        registry = os.path.expanduser(os.fspath(registry))
    return Catalog(_core.Catalog(registry))


class Catalog:
    """The markets and stocks of one installation. Use vavazav.open() to make one."""

    def __init__(self, core):
        self._core = core

    @property
    def markets(self):
        """The market names in registry order, for example ['SZ', 'SH']."""
        return self._core.markets()

    @property
    def inst_path(self):
        """The installation directory as the registry names it."""
        return self._core.inst_path()

    def stocks(self):
        """Every stock: a DataFrame with the columns market, slot, code, name."""
        pd = _pandas()
        markets, slots, codes, names = self._core.listing()
        frame = pd.DataFrame({"market": markets, "slot": slots, "code": codes, "name": names})
        frame.attrs["labels"] = dict(_STOCK_LABELS)
        return frame

    def stock(self, key):
        """The stock of a key such as "SZ000001" (market prefix, then the code; the prefix is
        case-insensitive, blanks around the key are ignored). KeyError when there is none."""
        found = self._core.find(key)
        if found is None:
            raise KeyError(key)
        return Stock(found)

    def __getitem__(self, key):
        return self.stock(key)

    def __contains__(self, key):
        return self._core.find(key) is not None

    def __repr__(self):
        return f"<vavazav.Catalog {self.inst_path!r} markets={self.markets}>"


class Stock:
    """One stock. It keeps its market's files open by itself: it stays usable after its
    Catalog is dropped."""

    def __init__(self, core):
        self._core = core

    @property
    def code(self):
        """The stock code, for example "000001"."""
        return self._core.code

    @property
    def name(self):
        """The stock's name."""
        return self._core.name

    @property
    def market(self):
        """The market name, for example "SZ"."""
        return self._core.market

    @property
    def key(self):
        """Market and code, for example "SZ000001"."""
        return self.market + self.code

    def bars_numpy(self, kind="day", *, count=1, adjust=None, period=None):
        """The bars as a numpy structured array (time datetime64[s], open, high, low, close,
        volume, amount float64), oldest first; the one copy made from the data layer.
        Arguments as for bars()."""
        if count is None:
            count = 1
        count = int(count)
        if not 1 <= count <= 2**31 - 1:
            raise ValueError(f"count must be at least 1 (and fit 32 bits), not {count}")
        return self._core.bars(kind, period, count, adjust)

    def bars(self, kind="day", *, count=1, adjust=None, period=None):
        """The bar series as a DataFrame indexed by a DatetimeIndex named "time", oldest first,
        with the columns open, high, low, close, volume, amount.

        kind: "day" or "minute".
        count: for "day" n-day bars (1 = daily); for "minute" n-minute bars (1 = the 1-minute
            series, 5 = the 5-minute series, other counts build on them).
        adjust: None for the stored prices, "forward" for prices before each ex-rights date
            adjusted as the viewer's 除权 box does (前复权), "backward" for prices after each
            ex-rights date brought to the level before it (后复权).
        period: None (the kind's own), or "week" (ISO, Monday to Sunday), "month", "quarter",
            "year" for calendar bars of the daily series, stamped with the period's last trading
            day; count must then be 1.
        Today's bar(s) are included (from the latest quote or the ticks).
        """
        rows = self.bars_numpy(kind, count=count, adjust=adjust, period=period)
        pd = _pandas()
        values = np.empty((6, len(rows)), dtype=np.float64)
        for k, name in enumerate(("open", "high", "low", "close", "volume", "amount")):
            values[k] = rows[name]
        index = pd.DatetimeIndex(rows["time"].astype("datetime64[ns]"), name="time")
        frame = pd.DataFrame(values.T, index=index,
                             columns=["open", "high", "low", "close", "volume", "amount"],
                             copy=False)
        frame.attrs["labels"] = dict(_BAR_LABELS)
        return frame

    def ticks(self):
        """The ticks of the day, oldest first: time, trade_count, price, current_volume,
        is_buy, ask_price_1..5, bid_price_1..5, ask_volume_1..5, bid_volume_1..5, volume and
        amount (both cumulative over the day)."""
        names, arrays = self._core.ticks()
        return _frame(names, arrays, _TICK_LABELS, time_columns=("time",))

    def quote(self):
        """The latest quote, read afresh, as a dict (time a pandas Timestamp); empty when the
        stock has none. LABELS["quote"] holds the headers."""
        values = self._core.quote()
        if values:
            values["time"] = _pandas().Timestamp(int(values["time"]), unit="s")
        return values

    def exrights(self):
        """The ex-rights records in file order: date, bonus_ratio, rights_ratio, rights_price,
        dividend."""
        names, arrays = self._core.exrights()
        return _frame(names, arrays, _EXRIGHTS_LABELS, time_columns=("date",))

    def finance(self):
        """The financial data as a one-row DataFrame: report_date, update_date, listing_date
        (the stored integers) and the 48 figures in the viewer's order."""
        pd = _pandas()
        values = self._core.finance(_FINANCE_NAMES)
        names = list(_FINANCE_LABELS)
        frame = pd.DataFrame([values], columns=names) if values else pd.DataFrame(columns=names)
        frame.attrs["labels"] = dict(_FINANCE_LABELS)
        return frame

    def __repr__(self):
        return f"<vavazav.Stock {self.key} {self.name}>"


# vavazav.indicators.macd(bars) and the others, without a separate import.
from vavazav import indicators  # noqa: E402
