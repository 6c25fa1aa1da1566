"""The exporter's machine-shaped outputs against the module: the data layout's names and values,
JSON lines, and the SQLite database of the whole installation."""

import csv
import io
import json
import os
import sqlite3
import subprocess

import numpy as np
import pandas as pd
import pytest

import vavazav
from conftest import EXPORT, write_installation

# Each table of the database, the kind and options of the data-layout csv it must equal, and the
# columns it adds before the data columns.
TABLES = [
    ("bars_day", ["day"], ["market", "code"]),
    ("bars_min1", ["minute"], ["market", "code"]),
    ("bars_min5", ["--count", "5", "minute"], ["market", "code"]),
    ("ticks", ["ticks"], ["market", "code", "day", "number"]),
    ("quotes", ["quote"], ["market", "code"]),
    ("exrights", ["exrights"], ["market", "code", "number"]),
    ("finance", ["finance"], ["market", "code"]),
]


def run(registry, *args, check=True):
    return subprocess.run([EXPORT, "--registry", str(registry), *args], check=check,
                          capture_output=True)


def data_csv(registry, *args):
    out = run(registry, "--layout", "data", *args).stdout.decode("utf-8")
    return list(csv.reader(io.StringIO(out, newline="")))


@pytest.fixture(scope="module")
def cat(registry):
    return vavazav.open(registry=registry)


@pytest.fixture(scope="module")
def database(registry, tmp_path_factory):
    path = tmp_path_factory.mktemp("db") / "all.db"
    run(registry, "--all", "--format", "sqlite", "--out", str(path))
    return path


def same(text, value):
    """A csv text and a database value are one value (floats: one double)."""
    if value is None:
        return text == ""
    if isinstance(value, float):
        return float(text) == value
    if isinstance(value, int) and text in ("true", "false"):
        return value == (text == "true")
    return str(value) == text


def test_the_data_layout_has_the_modules_names_and_values(registry, cat):
    s = cat.stock("SZ000001")
    cases = [
        (["day"], s.bars("day")),
        (["--count", "5", "--adjust=backward", "minute"],
         s.bars("minute", count=5, adjust="backward")),
        (["--period", "month", "day"], s.bars("day", period="month")),
        (["ticks"], s.ticks()),
        (["exrights"], s.exrights()),
        (["finance"], s.finance()),
        (["quote"], s.quote_frame()),
    ]
    for options, frame in cases:
        rows = data_csv(registry, *options, "SZ000001")
        flat = frame.reset_index() if frame.index.name else frame
        names = [n for n in flat.columns if n != "trade_count" or options != ["quote"]]
        assert rows[0] == names, options
        assert len(rows) - 1 == len(flat), options  # oldest first, no row numbers
        for row, (_, values) in zip(rows[1:], flat.iterrows()):
            for text, name in zip(row, rows[0]):
                value = values[name]
                if isinstance(value, pd.Timestamp):
                    assert pd.Timestamp(text) == value, (options, name)
                elif pd.isna(value):
                    assert text in ("", "0"), (options, name)  # finance: 0 is no date
                elif isinstance(value, (bool, np.bool_)):
                    assert text == ("true" if value else "false")
                else:
                    assert float(text) == value, (options, name, text, value)
    listing = data_csv(registry, "stocks")
    assert listing[0] == list(cat.stocks().columns)
    assert [r[0] for r in listing[1:]] == list(cat.stocks().key)


def test_several_keys_make_one_table_with_a_key_column(registry):
    rows = data_csv(registry, "day", "SZ000001", " sh600001 ", "SH600001")
    assert rows[0][0] == "key"
    one = data_csv(registry, "day", "SZ000001")
    assert [r[1:] for r in rows[1:len(one)]] == one[1:]
    assert {r[0] for r in rows[1:]} == {"SZ000001", "SH600001"}
    lines = run(registry, "--format", "jsonl", "ticks", "SZ000001", "SZ000002").stdout
    objects = [json.loads(line) for line in lines.decode("utf-8").splitlines()]
    assert {o["key"] for o in objects} == {"SZ000001", "SZ000002"}
    assert isinstance(objects[0]["is_buy"], bool) and isinstance(objects[0]["trade_count"], int)
    assert objects[0]["time"].startswith(objects[-1]["time"][:10])


def test_the_database_equals_the_data_layout_for_every_table(registry, database, cat):
    db = sqlite3.connect(database)
    tables = {r[0] for r in db.execute("SELECT name FROM sqlite_schema WHERE type = 'table'")}
    assert tables == {"stocks"} | {t for t, _, _ in TABLES}
    # Per-stock queries go by the primary key, per-date ones by the table's date index.
    for table, column in (("bars_day", "time"), ("ticks", "day"), ("exrights", "date"),
                          ("finance", "report_date")):
        plan = " ".join(r[-1] for r in db.execute(
            f"EXPLAIN QUERY PLAN SELECT * FROM {table} WHERE {column} = '2026-12-18'"))
        assert f"USING INDEX {table}_by_date" in plan, plan
        plan = " ".join(r[-1] for r in db.execute(
            f"EXPLAIN QUERY PLAN SELECT * FROM {table} WHERE market = 'SZ' AND code = '000001'"))
        assert "USING PRIMARY KEY" in plan, plan
    listing = data_csv(registry, "stocks")
    got = db.execute("SELECT key, market, slot, code, name FROM stocks ORDER BY market, code")
    assert sorted(map(list, got)) == sorted([k, m, int(s), c, n] for k, m, s, c, n in listing[1:])
    for table, options, leading in TABLES:
        columns = [r[1] for r in db.execute(f"PRAGMA table_info({table})")]
        for key in cat.stocks().key:
            rows = data_csv(registry, *options, key)
            assert columns == leading + rows[0], table
            order = {"bars_day": "time", "bars_min1": "time", "bars_min5": "time",
                     "ticks": "day, number", "exrights": "number"}.get(table, "code")
            stored = db.execute(f"SELECT * FROM {table} WHERE market = ? AND code = ? "
                                f"ORDER BY {order}", (key[:2], key[2:])).fetchall()
            assert len(stored) == len(rows) - 1, (table, key)
            for text_row, row in zip(rows[1:], stored):
                assert row[:2] == (key[:2], key[2:])
                data = row[len(leading):]
                assert all(same(t, v) for t, v in zip(text_row, data)), (table, key, text_row, row)
            if table == "ticks":
                assert [r[3] for r in stored] == list(range(1, len(stored) + 1))
                assert all(r[2] == r[4][:10] for r in stored)


def test_running_again_replaces_rows_and_keeps_tables_not_chosen(registry, database, tmp_path):
    path = tmp_path / "again.db"
    path.write_bytes(database.read_bytes())
    counts = lambda: {t: sqlite3.connect(path).execute(f"SELECT count(*) FROM {t}").fetchone()[0]
                      for t, _, _ in TABLES}
    indexes = lambda: sorted(sqlite3.connect(path).execute(
        "SELECT name, tbl_name, sql FROM sqlite_schema WHERE type = 'index'"))
    before, indexed = counts(), indexes()
    done = run(registry, "--all", "--format", "sqlite", "--out", str(path), "--kinds",
               "bars_day,ticks")
    assert b"written: 2 tables" in done.stderr
    assert counts() == before and indexes() == indexed
    assert os.listdir(tmp_path) == ["again.db"]  # no temporary file left
    fresh = tmp_path / "fresh.db"
    run(registry, "--all", "--format", "sqlite", "--out", str(fresh), "--kinds", "quotes")
    names = [r[0] for r in sqlite3.connect(fresh).execute("SELECT name FROM sqlite_schema "
                                                          "WHERE type = 'table'")]
    assert names == ["quotes"]
    # pandas reads it as any SQL database.
    frame = pd.read_sql("SELECT * FROM quotes", sqlite3.connect(fresh))
    assert len(frame) == len(vavazav.open(registry=registry).stocks())


def test_stocks_that_cannot_be_read_are_told_in_order_and_the_others_written(tmp_path):
    registry = write_installation(tmp_path / "prefix", stocks=24)
    day = next((tmp_path / "prefix").rglob("SZ/day.dat"))
    os.truncate(day, day.stat().st_size // 2)
    path = tmp_path / "cut.db"
    done = run(registry, "--all", "--format", "sqlite", "--out", str(path), "--kinds",
               "bars_day", check=False)
    assert done.returncode == 3
    failed = [line.split()[2] for line in done.stderr.decode().splitlines()
              if line.startswith("vavazav-export: failed: ")]
    assert failed and failed == sorted(failed) and all(k.startswith("SZ") for k in failed)
    db = sqlite3.connect(path)
    keys = {m + c for m, c in db.execute("SELECT DISTINCT market, code FROM bars_day")}
    assert not keys & set(failed)
    for key in ["SH600000", "SZ000001", failed[0]]:
        rows = data_csv(registry, "day", key) if key not in failed else [[]]
        stored = db.execute("SELECT count(*) FROM bars_day WHERE market = ? AND code = ?",
                            (key[:2], key[2:])).fetchone()[0]
        assert stored == len(rows) - 1, key
    assert sorted(os.listdir(tmp_path)) == ["cut.db", "prefix"]


def test_the_database_never_writes_through_what_is_at_its_name(registry, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_text("mine")
    link = tmp_path / "link.db"
    link.symlink_to(notes)
    run(registry, "--all", "--format", "sqlite", "--out", str(link), "--kinds", "stocks")
    assert notes.read_text() == "mine"
    assert not link.is_symlink() and sqlite3.connect(link).execute(
        "SELECT count(*) FROM stocks").fetchone()[0] > 0
    other = tmp_path / "report.csv"
    other.write_bytes(b"a,b\r\n")
    refused = run(registry, "--all", "--format", "sqlite", "--out", str(other), check=False)
    assert refused.returncode == 3
    assert b"is no SQLite database" in refused.stderr
    assert other.read_bytes() == b"a,b\r\n"
    assert sorted(os.listdir(tmp_path)) == ["link.db", "notes.txt", "report.csv"]


def test_sqlite_options_are_checked(registry, tmp_path):
    for args, message in [
        (["--format", "sqlite", "--out", "x.db"], b"--all --out FILE.db"),
        (["--all", "--format", "sqlite"], b"needs --out FILE.db"),
        (["--all", "--format", "sqlite", "--out", "x.db", "--kinds", "bars"], b"--kinds takes"),
        (["--all", "--format", "sqlite", "--out", "x.db", "day"], b"takes no KIND"),
        (["--all", "--format", "sqlite", "--out", "x.db", "--adjust"], b"stored series"),
        (["--kinds", "ticks", "day", "SZ000001"], b"--kinds chooses the tables"),
        (["--layout", "data", "--numbers", "exact", "day", "SZ000001"], b"no --numbers exact"),
        (["--layout", "wide", "day", "SZ000001"], b"--layout is sheet or data"),
    ]:
        r = run(registry, *args, check=False)
        assert r.returncode == 2, args
        assert message in r.stderr, (args, r.stderr)
    assert not (tmp_path / "x.db").exists()
