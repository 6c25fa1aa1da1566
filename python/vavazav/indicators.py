"""Technical indicators over a bars frame, the numbers of the viewer's chart and of the exporter's
``--indicators``.

    import vavazav.indicators as ind
    bars = cat.stock("SZ000001").bars("day", adjust="forward")
    ind.macd(bars)        # DataFrame DIF, DEA, MACD, indexed like bars
    ind.kdj(bars); ind.rsi(bars); ind.boll(bars); ind.ma(bars, periods=(5, 10))

The frame needs the columns high, low and close. Each function returns a DataFrame with the same
index, NaN where the indicator has no value. Computed in double over the prices as stored (a
frame of ``bars()`` holds the float32 of the file; they are taken back to it exactly).

- MA(n): the mean of the last n closes.
- MACD: DIF = EMA(C, fast) - EMA(C, slow), DEA = EMA(DIF, signal), MACD = 2 (DIF - DEA), with
  EMA Y1 = X1, Yi = (2 Xi + (n - 1) Yi-1) / (n + 1).
- KDJ: RSV over the last min(i, n) bars (50 when their high equals their low),
  K = (RSV + (m1 - 1) K-1) / m1, D = (K + (m2 - 1) D-1) / m2 from K0 = D0 = 50, J = 3K - 2D.
- RSI(n): SMA(max(dC, 0), n, 1) / SMA(|dC|, n, 1) * 100 from the second bar, SMA Y1 = X1,
  Yi = (Xi + (n - 1) Yi-1) / n.
- BOLL: MID = MA(C, n), UB and LB = MID +- width * the sample standard deviation of the n closes.

Bars whose high, low or close is not a positive number are left out, as if absent, and have no
value.
"""

import numpy as np

from vavazav import _indicators

__all__ = ["ma", "macd", "kdj", "rsi", "boll"]


def _frame(name, bars, **params):
    p = _indicators.Params()
    for key, value in params.items():
        setattr(p, key, value)
    lines = _indicators.compute(name, np.asarray(bars["high"], dtype=np.float64),
                                np.asarray(bars["low"], dtype=np.float64),
                                np.asarray(bars["close"], dtype=np.float64), p)
    import pandas as pd
    return pd.DataFrame({n: values for n, values in lines}, index=bars.index)


def ma(bars, periods=(5, 10, 20, 60)):
    """MA5, MA10, ... one column per period."""
    return _frame("ma", bars, ma=[int(n) for n in periods])


def macd(bars, fast=12, slow=26, signal=9):
    """DIF, DEA and MACD."""
    return _frame("macd", bars, macd_fast=int(fast), macd_slow=int(slow), macd_signal=int(signal))


def kdj(bars, n=9, m1=3, m2=3):
    """K, D and J."""
    return _frame("kdj", bars, kdj_n=int(n), kdj_m1=int(m1), kdj_m2=int(m2))


def rsi(bars, periods=(6, 12, 24)):
    """RSI6, RSI12, RSI24 (one column per period)."""
    return _frame("rsi", bars, rsi=[int(n) for n in periods])


def boll(bars, n=20, width=2):
    """BOLL (the middle line), UB and LB."""
    return _frame("boll", bars, boll_n=int(n), boll_width=float(width))
