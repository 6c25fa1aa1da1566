"""The package as its users meet it: names, keys, panels, time bounds and argument errors."""

import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import vavazav


@pytest.fixture(scope="module")
def cat(registry):
    return vavazav.open(registry=registry)


def test_the_module_shows_its_interface_only():
    public = {name for name in dir(vavazav) if not name.startswith("_")}
    assert public == set(vavazav.__all__) | {"open"}
    assert "open" not in vavazav.__all__  # a star import keeps the built-in open()
    assert not {"np", "os", "sys"} & set(dir(vavazav))
    assert not {name for name in dir(vavazav._core) if not name.startswith("_")} & \
        {"widen_shortest", "count_widening_mismatches"}
    assert vavazav.__version__.count(".") == 2
    package = pathlib.Path(vavazav.__file__).parent
    assert (package / "py.typed").exists() and (package / "_core.pyi").exists()


def test_a_module_built_for_another_python_says_so(tmp_path):
    package = pathlib.Path(vavazav.__file__).parent
    copy = tmp_path / "vavazav"
    shutil.copytree(package, copy)
    for core in copy.glob("_core.*"):
        if core.suffix != ".pyi":
            core.rename(copy / "_core.cpython-299-x86_64-linux-gnu.so")
    build = copy / "_build.py"
    build.write_text(build.read_text().replace(f"PYTHON = ({sys.version_info[0]}, "
                                               f"{sys.version_info[1]})", "PYTHON = (2, 99)"))
    run = subprocess.run([sys.executable, "-c", "import vavazav"], cwd=tmp_path,
                         capture_output=True, text=True)
    assert run.returncode != 0
    assert ("ImportError: vavazav was built for Python 2.99, this is Python "
            f"{sys.version_info[0]}.{sys.version_info[1]}") in run.stderr
    assert "circular import" not in run.stderr


def test_keys_in_every_accepted_form(cat):
    for key in ["SZ000001", "sz000001", " SZ000001 ", "000001.SZ", "000001.sz", "000001"]:
        assert cat.stock(key).key == "SZ000001", key
        assert key in cat
    assert cat["600000"].key == "SH600000"
    for missing in ["SZ999999", "999999", "999999.SZ", "000001.SH", "SZ 000001", "", "HK00001"]:
        with pytest.raises(KeyError) as raised:
            cat.stock(missing)
        assert raised.value.args == (missing,)
        assert missing not in cat
    with pytest.raises(TypeError, match="key must be a str"):
        cat.stock(1)
    assert 1 not in cat


def test_a_bare_code_of_two_markets_is_ambiguous(tmp_path):
    from conftest import write_installation
    registry = write_installation(tmp_path / "both", stocks=2)
    root = tmp_path / "both"
    sh = next(root.rglob("SH/stkInfo60.dat"))
    data = sh.read_bytes()
    sh.write_bytes(data.replace(b"600000", b"000001", 1))
    cat = vavazav.open(registry=registry)
    with pytest.raises(KeyError, match="SH and SZ|SZ and SH"):
        cat.stock("000001")
    assert "000001" not in cat
    assert cat.stock("SH000001").market == "SH"


def test_iteration_length_and_the_context_manager(registry):
    with vavazav.open(registry=registry) as cat:
        listing = cat.stocks()
        assert len(cat) == len(listing) == 8
        assert [s.key for s in cat] == list(listing.key)
        assert list(listing.key) == list(listing.market.astype(str) + listing.code)
        assert listing.market.dtype == "category"
        assert list(listing.market.cat.categories) == cat.markets
        stock = next(iter(cat))
    with pytest.raises(ValueError, match="closed"):
        cat.stocks()
    assert len(stock.bars()) > 0  # a stock outlives its closed catalog
    # No fall-back to __getitem__(0), __getitem__(1), ...
    assert type(iter(vavazav.open(registry=registry))).__name__ == "generator"


def test_panels_of_many_stocks(cat):
    every = cat.bars()
    assert every.index.names == ["key", "time"]
    assert list(every.index.unique("key")) == list(cat.stocks().key)
    for key in ["SZ000002", "SH600001"]:
        pd.testing.assert_frame_equal(every.loc[key], cat.stock(key).bars(), check_names=False)
    weekly = cat.bars(["000001.SZ", "SH600000"], period="W", adjust="hfq", start="2026-01-01")
    assert list(weekly.index.unique("key")) == ["SZ000001", "SH600000"]
    pd.testing.assert_frame_equal(
        weekly.loc["SH600000"],
        cat.stock("SH600000").bars(period="week", adjust="backward", start="2026-01-01"),
        check_names=False)
    one = cat.bars("SZ000001", kind="minute", count=5)
    assert len(one) == len(cat.stock("SZ000001").bars("minute", count=5))
    assert one.attrs["labels"]["close"] == "收盘"
    with pytest.raises(KeyError):
        cat.bars(["SZ000001", "SZ999999"])
    empty = cat.bars([])
    assert list(empty.columns) == list(every.columns) and len(empty) == 0


def test_start_and_end_bound_every_time_series(cat):
    s = cat.stock("SZ000001")
    days = s.bars()
    first, last = days.index[10], days.index[20]
    for start, end in [(first, last), (first.date(), last.date()), (str(first.date()), str(last)),
                       (np.datetime64(first), last.to_pydatetime())]:
        got = s.bars(start=start, end=end)
        assert list(got.index) == list(days.index[10:21]), (start, end)
    assert (s.bars(start=last).index >= last).all()
    assert len(s.bars(start=last, end=first)) == 0
    minutes = s.bars("minute")
    day = minutes.index[-1].date()
    # An end given as a date includes the whole of that day.
    assert len(s.bars("minute", start=day, end=day)) == (minutes.index.date == day).sum()
    ticks = s.ticks()
    assert ticks.index.name == "time"
    noon = ticks.index[len(ticks) // 2]
    assert (s.ticks(end=noon).index <= noon).all() and len(s.ticks(end=noon)) > 0
    rights = s.exrights(end="1900-01-01")
    assert rights.index.name == "date" and len(rights) == 0
    with pytest.raises(TypeError, match="start must be"):
        s.bars(start=20240101)
    with pytest.raises(ValueError, match="end must be"):
        s.bars(end="yesterday")
    with pytest.raises(ValueError, match="naive"):
        s.bars(start=pd.Timestamp("2026-01-01", tz="UTC"))


def test_argument_errors_name_the_argument(cat):
    s = cat.stock("SZ000001")
    cases = [
        (dict(count=2.5), TypeError, "count must be an int"),
        (dict(count=True), TypeError, "count must be an int"),
        (dict(count="5"), TypeError, "count must be an int"),
        (dict(count=0), ValueError, "count must be from 1"),
        (dict(count=2**40), ValueError, "count must be from 1"),
        (dict(kind="hour"), ValueError, "kind must be 'day', 'minute', not 'hour'"),
        (dict(kind=None), TypeError, "kind must be a str"),
        (dict(adjust="sideways"), ValueError, "adjust must be None, 'forward', 'backward', 'qfq'"),
        (dict(adjust=True), TypeError, "adjust must be None or a str"),
        (dict(period="fortnight"), ValueError, "period must be None, 'day', 'week'"),
        (dict(period="week", count=2), ValueError, "period='week' takes no count"),
        (dict(kind="minute", period="W"), ValueError, "period='W' works with kind='day' only"),
    ]
    for arguments, error, message in cases:
        with pytest.raises(error, match=message.replace("(", r"\(")):
            s.bars(**arguments)
        with pytest.raises(error, match=message.replace("(", r"\(")):
            cat.bars(["SZ000001"], **arguments)
    assert len(s.bars(count=np.int64(3))) == len(s.bars(count=3))


def test_aliases_give_the_same_bars(cat):
    s = cat.stock("SZ000001")
    for alias, name in [("qfq", "forward"), ("hfq", "backward")]:
        pd.testing.assert_frame_equal(s.bars(adjust=alias), s.bars(adjust=name))
    for alias, name in [("D", "day"), ("W", "week"), ("M", "month"), ("Q", "quarter"),
                        ("Y", "year")]:
        pd.testing.assert_frame_equal(s.bars(period=alias), s.bars(period=name))


def test_frames_carry_types(cat):
    s = cat.stock("SZ000001")
    finance = s.finance()
    for name in ("report_date", "update_date", "listing_date"):
        assert finance[name].dtype == "datetime64[ns]"
    assert finance.report_date.iloc[0] == pd.Timestamp(2026, 9, 30)
    quote = s.quote_frame()
    assert quote.index.name == "time" and len(quote) == 1
    assert quote.close.iloc[0] == s.quote()["close"]
    assert quote.index[0] == s.quote()["time"]


def test_finance_dates_that_are_no_dates_become_nat():
    from vavazav import _dates
    got = _dates([20240131, 0, 20231350, 99999999, 19700101])
    assert list(pd.isna(got)) == [False, True, True, True, False]
    assert got[0] == np.datetime64("2024-01-31")


def test_a_missing_installation_says_what_was_looked_for(tmp_path, monkeypatch):
    empty = tmp_path / "empty.reg"
    empty.write_text("WINE REGISTRY Version 2\n")
    with pytest.raises(vavazav.DataError) as raised:
        vavazav.open(registry=empty)
    message = str(raised.value)
    assert message.startswith("无Korvel路径 (looked for the key HKEY_LOCAL_MACHINE\\Software\\vek"
                              "\\VELTRANO in the registry file " + str(empty))
    assert "registry=" in message
    monkeypatch.setenv("WINEPREFIX", str(tmp_path / "prefix"))
    with pytest.raises(vavazav.DataError, match="prefix/system.reg .*WINEPREFIX.*registry="):
        vavazav.open()
    with pytest.raises(vavazav.DataError, match="does not exist"):
        vavazav.open(registry=tmp_path / "missing.reg")
    with pytest.raises(TypeError, match="registry must be"):
        vavazav.open(registry=3)


def test_grouped_bars_keep_the_double_sums_of_volume_and_amount(cat, registry):
    s = cat.stock("SZ000001")
    # The stored float32 of each daily bar, exactly (its shortest decimal reads back as it).
    daily = s.bars("day")
    exact = daily[["volume", "amount"]].astype(np.float32).astype(np.float64)
    for arguments, groups in [
            (dict(period="week"), exact.index.to_period("W")),
            (dict(period="year", adjust="forward"), exact.index.year),
            (dict(count=3), np.arange(len(exact)) // 3)]:
        grouped = s.bars("day", **arguments)
        sums = exact.groupby(groups, sort=False).sum()
        assert list(grouped.volume) == list(sums.volume), arguments
        assert list(grouped.amount) == list(sums.amount), arguments
        # Beyond 2^24 a float32 could not hold them: the sums are no float32 values.
        assert (grouped.amount != grouped.amount.astype(np.float32).astype(np.float64)).any()
    # The exporter writes the same sums.
    from conftest import EXPORT
    import csv
    import io
    import subprocess
    out = subprocess.run([EXPORT, "--registry", str(registry), "--layout", "data", "--period",
                          "year", "day", "SZ000001"], check=True, capture_output=True).stdout
    rows = list(csv.DictReader(io.StringIO(out.decode("utf-8"))))
    years = s.bars("day", period="year")
    assert [float(r["amount"]) for r in rows] == list(years.amount)
