import gc
import shutil
import threading

import numpy as np
import pandas as pd
import pytest

import vavazav
from vavazav import _core
from conftest import write_installation


@pytest.fixture(scope="module")
def cat(registry):
    return vavazav.open(registry=registry)


@pytest.fixture(scope="module")
def keys(cat):
    listing = cat.stocks()
    return list(listing.key)


@pytest.fixture(scope="module")
def exrights_key(cat, keys):
    """A stock with ex-rights records, so that adjusting changes its prices."""
    for key in keys:
        if len(cat.stock(key).exrights()) > 0:
            return key
    pytest.skip("the demo installation has no stock with ex-rights records")


def same_number(text, value):
    """The CSV's short text and the frame's float are one double: merges on them match."""
    return float(text) == value or (np.isnan(value) and text.upper() == "NAN")


# The kinds whose grid numbers its rows in column 0 (or leaves it blank): no data there.
NUMBERED = {"bars", "ticks", "quote", "finance"}


def check_rows(csv_rows, frame_rows, labels, value_of, kind=None, frame_columns=None):
    """Every CSV column is a column of the frame under the grid's header, and equals it."""
    header, body = csv_rows[0], csv_rows[1:]
    names = {label: name for name, label in labels.items()}
    grid = header[1:] if kind in NUMBERED else header
    missing = [h for h in grid if h not in names]
    assert not missing, f"grid columns the frame lacks: {missing}"
    if frame_columns is not None:
        assert {names[h] for h in grid} <= set(frame_columns)
    columns = [(c, names[h]) for c, h in enumerate(header) if h in names]
    assert len(columns) >= len(set(labels.values())) - 1  # all but quote's trade count
    assert len(body) == len(frame_rows)
    for r, (row, values) in enumerate(zip(body, frame_rows)):
        for c, name in columns:
            expected, got = row[c], value_of(values, name)
            if isinstance(got, pd.Timestamp):
                ok = pd.Timestamp(expected) == got
            elif isinstance(got, (bool, np.bool_)):
                ok = expected == ("-1" if got else "0")
            elif isinstance(got, (int, np.integer)):
                ok = int(expected) == got
            elif isinstance(got, str):
                ok = expected == got
            else:
                ok = same_number(expected, got)
            assert ok, f"row {r} {name}: csv {expected!r}, frame {got!r}"


BAR_CASES = [
    ("day", [], {}),
    ("day", ["--adjust"], {"adjust": "forward"}),
    ("day", ["--count", "3"], {"count": 3}),
    ("day", ["--adjust=backward"], {"adjust": "backward"}),
    ("day", ["--period", "week"], {"period": "week"}),
    ("day", ["--period", "month", "--adjust"], {"period": "month", "adjust": "forward"}),
    ("day", ["--period", "year", "--adjust=backward"], {"period": "year", "adjust": "backward"}),
    ("minute", [], {}),
    ("minute", ["--count", "5"], {"count": 5}),
    ("minute", ["--count", "15", "--adjust"], {"count": 15, "adjust": "forward"}),
]


@pytest.mark.parametrize("kind", ["bars", "ticks", "quote", "exrights", "finance", "dividends",
                                  "stocks"])
def test_each_kind_equals_the_exporters_csv(kind, cat, keys, exrights_key, export):
    if kind == "stocks":
        frame = cat.stocks()
        rows = export("stocks")
        assert ["key"] + rows[0] == list(frame.columns)
        assert [[k, m, str(s), c, n] for k, m, s, c, n in frame.itertuples(index=False)] == \
            [[m + c, m, s, c, n] for m, s, c, n in rows[1:]]
        return
    for key in [exrights_key] + keys[:2]:
        s = cat.stock(key)
        labels = vavazav.LABELS[kind]
        if kind == "bars":
            for bar_kind, options, arguments in BAR_CASES:
                frame = s.bars(bar_kind, **arguments).reset_index()
                # The exporter writes the newest bar first.
                check_rows(export(bar_kind, key, *options), list(frame.iloc[::-1].iterrows()),
                           labels, lambda row, name: row[1][name], kind, frame.columns)
        elif kind == "quote":
            quote = s.quote()
            check_rows(export("quote", key), [quote], labels, lambda row, name: row[name], kind,
                       quote.keys())
        else:
            frame = getattr(s, kind)()
            if kind not in ("finance", "dividends"):
                frame = frame.reset_index()
            rows = list(frame.iterrows())
            if kind == "ticks":
                rows.reverse()
            check_rows(export(kind, key), rows, labels, lambda row, name: row[1][name], kind,
                       frame.columns)


def test_float32_values_read_as_their_shortest_decimal(cat, keys):
    testing = _core._testing
    for stored, widened in [(6.98, 6.98), (0.3, 0.3), (-10.23, -10.23),
                            (88485632, 88485630.0), (699670208, 699670200.0)]:
        assert testing.widen_shortest(np.float32(stored)) == widened
    bars = cat.stock(keys[0]).bars("day")
    for close in bars.close:
        assert close == float(repr(np.float32(close)))  # no widening residue such as 6.98000002
    # The exact integer path agrees with the text across the float32 range.
    assert testing.count_widening_mismatches(0, 0xFFFFFFFF, 4093) == 0
    assert testing.count_widening_mismatches(0x4B800000, 0x4F000000, 97) == 0  # 2^24 .. 2^31


def test_frames_have_labels_times_and_numbers(cat, keys):
    s = cat.stock(keys[0])
    bars = s.bars("day")
    assert bars.index.name == "time" and isinstance(bars.index, pd.DatetimeIndex)
    assert bars.index.tz is None
    assert list(bars.dtypes) == [np.float64] * 6
    assert bars.attrs["labels"]["close"] == "收盘"
    assert s.ticks().attrs["labels"]["bid_price_3"] == "买入价3"
    assert s.finance().attrs["labels"]["a_shares"] == "A股"
    array = s.bars_numpy("day")
    assert array.dtype.names == ("time", "open", "high", "low", "close", "volume", "amount")
    assert (array["close"] == bars.close.to_numpy()).all()
    # Market local time as stored: the seconds are taken with no time-zone shift.
    assert s.bars_numpy("minute")["time"][-1].astype("int64") == \
        s.bars("minute").index[-1].value // 10**9


def test_options_reach_the_data_layer(cat, exrights_key):
    s = cat.stock(exrights_key)
    stored, adjusted = s.bars("day"), s.bars("day", adjust="forward")
    first_date = s.exrights().index[0]
    before = stored.index < first_date
    assert before.any()
    assert (stored.close[before] != adjusted.close[before]).any()
    assert (stored.close[~before].tail(1) == adjusted.close[~before].tail(1)).all()
    assert len(s.bars("minute", count=5)) != len(s.bars("minute", count=1))
    # Backward adjustment keeps the oldest prices and moves the later ones.
    backward = s.bars("day", adjust="backward")
    assert (stored.close[before].head(1) == backward.close[before].head(1)).all()
    assert (stored.close[~before] != backward.close[~before]).any()
    weeks = s.bars("day", period="week")
    assert 0 < len(weeks) < len(stored)
    assert weeks.index.isin(stored.index).all()  # stamped with the week's last trading day
    assert (weeks.index.isocalendar().week.diff().fillna(1) != 0).all()
    assert len(s.bars("day", period="year")) == len(set(stored.index.year))
    for bad in [dict(count=0), dict(count=2**40), dict(adjust="sideways"), dict(period="fortnight"),
                dict(period="week", count=2)]:
        with pytest.raises(ValueError):
            s.bars("day", **bad)
    with pytest.raises(ValueError):
        s.bars("hour")


def test_unknown_stocks_raise_key_error_naming_the_key(cat):
    for key in ["SZ999999", "HK00001", "", "SZ 000001"]:
        with pytest.raises(KeyError) as raised:
            cat.stock(key)
        assert raised.value.args == (key,)
        assert key not in cat
    assert cat.stock("  sz000001 ").key == "SZ000001"


def test_data_layer_errors_become_data_error(tmp_path):
    registry = write_installation(tmp_path / "broken", stocks=2)
    data = tmp_path / "broken" / "drive_c" / "VELTRANO" / "data"
    cat = vavazav.open(registry=registry)
    stock = cat.stock("SZ000001")
    with open(data / "SZ" / "day.dat", "r+b") as day:
        day.truncate(1000)  # the stock's index entry and bars lie beyond
    with pytest.raises(vavazav.DataError, match="^Stream read error"):
        stock.bars("day")
    (data / "SH" / "min.dat").unlink()
    with pytest.raises(vavazav.DataError, match='^Cannot open file ".*min.dat"'):
        vavazav.open(registry=registry)
    empty = tmp_path / "empty.reg"
    empty.write_text("WINE REGISTRY Version 2\n")
    with pytest.raises(vavazav.DataError, match="无Korvel路径"):
        vavazav.open(registry=empty)
    with pytest.raises(vavazav.DataError):
        vavazav.open(registry=tmp_path / "missing.reg")


def test_a_stock_list_in_the_middle_of_a_write_is_data_changed_not_a_missing_stock(tmp_path):
    registry = write_installation(tmp_path / "rewritten", stocks=2)
    info = next((tmp_path / "rewritten").rglob("SZ/stkInfo60.dat"))
    whole = info.read_bytes()
    cat = vavazav.open(registry=registry)
    for cut in (whole + b"\0", whole[:-2497]):  # no whole number of slots
        info.write_bytes(cut)
        with pytest.raises(vavazav.DataError, match="^data changed while reading"):
            cat.stock("SZ000001")
        with pytest.raises(vavazav.DataError, match="^data changed while reading"):
            vavazav.open(registry=registry)
    info.write_bytes(whole)
    assert cat.stock("SZ000001").code == "000001"


def swap_first_two_slots(info):
    """As the other application gives slot 0 to the second stock: the slots' records, their
    blocks, then the stamp."""
    data = bytearray(info.read_bytes())
    header, block, record = 17574, 2227, 273
    base = header + (len(data) - header) // 2500 * block

    def swap(at, size):
        data[at:at + 2 * size] = data[at + size:at + 2 * size] + data[at:at + size]

    swap(base, record)
    swap(header, block)
    data[8:12] = (int.from_bytes(data[8:12], "little") + 1).to_bytes(4, "little")
    info.write_bytes(data)


def test_a_stock_taken_before_its_slot_moved_reads_its_own_data(tmp_path):
    registry = write_installation(tmp_path / "swapped", stocks=2)
    info = next((tmp_path / "swapped").rglob("SZ/stkInfo60.dat"))
    cat = vavazav.open(registry=registry)
    held = {key: cat.stock(key) for key in ("SZ000001", "SZ000002")}
    before = {key: (s.finance(), s.exrights(), s.quote()["volume"]) for key, s in held.items()}
    assert not before["SZ000001"][0].equals(before["SZ000002"][0])
    swap_first_two_slots(info)
    for key, s in held.items():
        finance, exrights, quote = before[key]
        pd.testing.assert_frame_equal(s.finance(), finance)
        pd.testing.assert_frame_equal(s.exrights(), exrights)
        assert s.quote()["volume"] == quote
        pd.testing.assert_frame_equal(cat.stock(key).finance(), finance)


def test_a_listing_follows_a_rearranged_stock_list(tmp_path):
    registry = write_installation(tmp_path / "moved", stocks=2)
    cat = vavazav.open(registry=registry)

    def shenzhen():
        listing = cat.stocks()
        return list(zip(listing.slot[listing.market == "SZ"], listing.code[listing.market == "SZ"]))

    assert shenzhen() == [(0, "000001"), (1, "000002")]
    swap_first_two_slots(next((tmp_path / "moved").rglob("SZ/stkInfo60.dat")))
    assert shenzhen() == [(0, "000002"), (1, "000001")]


def test_listing_leaves_out_a_stock_whose_code_is_empty(tmp_path):
    registry = write_installation(tmp_path / "blank", stocks=2)
    info = next((tmp_path / "blank").rglob("SZ/stkInfo60.dat"))
    data = info.read_bytes()
    at = data.index(b"000002")
    info.write_bytes(data[:at] + b"\0" * 6 + data[at + 6:])  # a record caught mid-write
    listing = vavazav.open(registry=registry).stocks()
    assert "000002" not in set(listing.code)
    assert (listing.code != "").all()
    assert len(listing) == 3


def test_a_stock_outlives_its_catalog(tmp_path):
    registry = write_installation(tmp_path / "own", stocks=2)
    cat = vavazav.open(registry=registry)
    stock = cat.stock("SH600000")
    before = stock.bars("day")
    del cat
    gc.collect()
    shutil.rmtree(tmp_path / "own" / "dosdevices")  # the names no longer resolve; files stay open
    pd.testing.assert_frame_equal(stock.bars("day"), before)
    assert stock.quote()["close"] == before.close.iloc[-1]


def test_threads_load_series_side_by_side(cat, keys):
    expected = {key: cat.stock(key).bars("minute") for key in keys}
    failures = []

    def load(key):
        for _ in range(5):
            if not cat.stock(key).bars("minute").equals(expected[key]):
                failures.append(key)

    threads = [threading.Thread(target=load, args=(key,)) for key in keys]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
