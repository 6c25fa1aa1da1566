"""vavazav.indicators against straightforward pandas computations of the same definitions."""

import numpy as np
import pandas as pd
import pytest

import vavazav


@pytest.fixture(scope="module")
def cat(registry):
    return vavazav.open(registry=registry)


@pytest.fixture(scope="module")
def frames(cat):
    """Daily (plain and 前复权), weekly and 5-minute bars of every demo stock."""
    out = []
    listing = cat.stocks()
    for key in listing.key:
        s = cat.stock(key)
        out.append((key + " day", s.bars("day")))
        out.append((key + " forward", s.bars("day", adjust="forward")))
        out.append((key + " week", s.bars("day", period="week")))
        out.append((key + " 5min", s.bars("minute", count=5)))
    return out


def exact(column):
    """The stored float32 widened exactly, as the chart reads it."""
    return column.astype(np.float32).astype(np.float64)


def ema(x, n):
    return x.ewm(alpha=2 / (n + 1), adjust=False).mean()


def sma(x, n, m):
    return x.ewm(alpha=m / n, adjust=False).mean()


def expected(bars):
    c, h, l = exact(bars.close), exact(bars.high), exact(bars.low)
    out = {}
    for n in (5, 10, 20, 60):
        out[f"MA{n}"] = c.rolling(n).mean()
    dif = ema(c, 12) - ema(c, 26)
    dea = ema(dif, 9)
    out.update(DIF=dif, DEA=dea, MACD=2 * (dif - dea))
    lo, hi = l.rolling(9, min_periods=1).min(), h.rolling(9, min_periods=1).max()
    rsv = ((c - lo) / (hi - lo) * 100).where(hi != lo, 50.0)
    # K0 = D0 = 50: a leading 50 in front of the recursion, dropped again.
    k = sma(pd.concat([pd.Series([50.0]), rsv.reset_index(drop=True)]), 3, 1).iloc[1:]
    d = sma(pd.concat([pd.Series([50.0]), k]).reset_index(drop=True), 3, 1).iloc[1:]
    k.index = d.index = bars.index
    out.update(K=k, D=d, J=3 * k - 2 * d)
    change = c.diff()
    for n in (6, 12, 24):
        up, total = sma(change.clip(lower=0), n, 1), sma(change.abs(), n, 1)
        out[f"RSI{n}"] = (up / total * 100).where(total != 0)
    mid, s = c.rolling(20).mean(), c.rolling(20).std(ddof=1)
    out.update(BOLL=mid, UB=mid + 2 * s, LB=mid - 2 * s)
    return out


def test_each_indicator_equals_the_straightforward_computation(frames):
    checked = 0
    for label, bars in frames:
        if len(bars) == 0:
            continue
        want = expected(bars)
        got = pd.concat([vavazav.indicators.ma(bars), vavazav.indicators.macd(bars),
                         vavazav.indicators.kdj(bars), vavazav.indicators.rsi(bars),
                         vavazav.indicators.boll(bars)], axis=1)
        assert got.index.equals(bars.index), label
        for name, series in want.items():
            # pandas' rolling sums and weights round differently; the definitions are the same.
            np.testing.assert_allclose(got[name].to_numpy(), series.to_numpy(), rtol=1e-9,
                                       atol=1e-9, equal_nan=True, err_msg=f"{label} {name}")
            checked += int(series.notna().sum())
    assert checked > 10000


def test_parameters_and_frames_of_ones_own(frames):
    _, bars = frames[0]
    c = exact(bars.close)
    np.testing.assert_allclose(vavazav.indicators.ma(bars, periods=[3]).MA3,
                               c.rolling(3).mean(), rtol=1e-12, equal_nan=True)
    assert list(vavazav.indicators.rsi(bars, periods=[14]).columns) == ["RSI14"]
    wide = vavazav.indicators.boll(bars, n=10, width=3)
    s = c.rolling(10).std(ddof=1)
    np.testing.assert_allclose(wide.UB - wide.LB, 6 * s, rtol=1e-9, equal_nan=True)
    # Prices that are no float32 are taken as they are.
    odd = 0.1 + 0.2  # 0.30000000000000004, not the shortest text of a float32
    own = pd.DataFrame({"high": [odd, 2.0], "low": [odd, 2.0], "close": [odd, 2.0]},
                       index=["a", "b"])
    got = vavazav.indicators.ma(own, periods=[2])
    assert list(got.index) == ["a", "b"]
    assert got.MA2.iloc[1] == (odd + 2.0) / 2
    # A broken bar has no value and the rest are computed without it.
    broken = pd.DataFrame({"high": [1.0, 0.0, 3.0], "low": [1.0, 0.0, 3.0],
                           "close": [1.0, 0.0, 3.0]})
    got = vavazav.indicators.ma(broken, periods=[2]).MA2
    assert np.isnan(got.iloc[1]) and got.iloc[2] == 2.0
    with pytest.raises(ValueError):
        vavazav.indicators._frame("nope", bars)


def test_the_numbers_are_the_exporters_and_so_the_charts(cat, export):
    """The exporter writes the chart's indicator values (the same library over the same bars) in
    the short style, which reads back as the same double: equal to the last bit."""
    key = cat.stocks().key.iloc[0]
    for options, bars in [((), cat.stock(key).bars("day")),
                          (("--adjust",), cat.stock(key).bars("day", adjust="forward")),
                          (("--count", "5"), cat.stock(key).bars("minute", count=5))]:
        kind = "minute" if "--count" in options else "day"
        rows = export(kind, key, "--indicators", "ma,macd,kdj,rsi,boll", *options)
        header, body = rows[0], rows[1:][::-1]  # the grid is newest first
        got = pd.concat([vavazav.indicators.ma(bars), vavazav.indicators.macd(bars),
                         vavazav.indicators.kdj(bars), vavazav.indicators.rsi(bars),
                         vavazav.indicators.boll(bars)], axis=1)
        assert len(body) == len(got)
        for name in got.columns:
            c = header.index(name)
            for row, value in zip(body, got[name]):
                if np.isnan(value):
                    assert row[c] == "", (options, name)
                else:
                    assert float(row[c]) == value, (options, name, row[c], value)
