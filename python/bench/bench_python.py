"""Timings of the Python module against its peers, as JSON on stdout (scripts/bench prints them).

    PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench_python.py \
        --demo build/release/tools/vavazav-demo --export build/release/tools/export/vavazav-export \
        --work build/release/bench-python

Each figure is a ratio to a peer timed right beside it (A B A B, the median of the pairs'
ratios) on one pinned core:
- the loop over every stock's daily bars through the module against a plain numpy reader of the
  day.dat files (the whole file read, each stock's records picked through its block list, a
  DataFrame made of them), and `pandas.read_csv` of the exporter's files with their dates parsed;
- `s.bars("day")` of 6,401 bars against `DataFrame.from_records` of the same, already decoded
  records (`s.bars_numpy`).
"""

import argparse
import glob
import json
import os
import statistics
import subprocess
import sys
import time

import numpy as np
import pandas as pd

import vavazav

COLUMNS = ("open", "high", "low", "close", "volume", "amount")

# The layout of day.dat: a 24-byte header (ChangeStamp at 8, EntryCount at 12), 64-byte index
# entries from 24, blocks of 8,192 bytes (256 records of 32 bytes) from 266,240.
ENTRY = np.dtype([("code", "S10"), ("first", "<i2"), ("second", "<i2"), ("blocks", "<i2", 25)])
RECORD = np.dtype([("time", "<i4"), ("open", "<f4"), ("high", "<f4"), ("low", "<f4"),
                   ("close", "<f4"), ("volume", "<f4"), ("amount", "<f4"), ("tail", "<u4")])
DATA_START, BLOCK_RECORDS = 266240 // 32, 256


def numpy_day_frames(folders):
    """{market + code: DataFrame} read from each market folder's day.dat with numpy alone."""
    frames = {}
    for market, folder in folders:
        raw = np.fromfile(os.path.join(folder, "day.dat"), dtype=np.uint8)
        count = int(raw[12:16].view("<i4")[0])
        entries = raw[24:24 + 64 * count].view(ENTRY)
        records = raw[:len(raw) // 32 * 32].view(RECORD)
        within = np.arange(BLOCK_RECORDS)
        for entry in entries:
            n = int(np.int16(entry["first"] + entry["second"]))
            used = -(-n // BLOCK_RECORDS)
            blocks = entry["blocks"][:used].astype(np.int64)
            rows = records[(DATA_START + blocks[:, None] * BLOCK_RECORDS + within).ravel()[:n]]
            values = np.empty((n, 6), dtype=np.float64)
            for k, name in enumerate(COLUMNS):
                values[:, k] = rows[name]
            index = pd.DatetimeIndex(rows["time"].astype("datetime64[s]").astype("datetime64[ns]"),
                                     name="time")
            code = entry["code"].rstrip(b"\0 ").decode("ascii")
            frames[market + code] = pd.DataFrame(values, index=index, columns=COLUMNS, copy=False)
    return frames


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def paired(first, second, count):
    a = []
    b = []
    for _ in range(count):
        a.append(timed(first))
        b.append(timed(second))
    return a, b


def figure(name, a, b, goal, reference):
    return {"name": name, "ratio": statistics.median(x / y for x, y in zip(a, b)), "goal": goal,
            "reference": reference, "seconds": statistics.median(a),
            "reference_seconds": statistics.median(b)}


def demo(tool, folder, *options):
    reg = os.path.join(folder, "system.reg")
    if not os.path.exists(reg):
        subprocess.run([tool, "--out", folder, *options], check=True, stdout=subprocess.DEVNULL)
    return reg


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    parser.add_argument("--export", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cores", default="", help="cores to pin to; the first one is used")
    a = parser.parse_args()
    usable = sorted(os.sched_getaffinity(0))
    core = int(a.cores.split(",")[0]) if a.cores else usable[-4]
    os.sched_setaffinity(0, {core})
    os.makedirs(a.work, exist_ok=True)
    figures = []

    # 6,400 daily bars: one stock per market holds the most a file entry addresses.
    reg = demo(a.demo, os.path.join(a.work, "days"), "--stocks", "1", "--days", "6400")
    s = vavazav.open(registry=reg).stock("SZ000001")
    decoded = s.bars_numpy("day")

    def from_records():
        return pd.DataFrame.from_records(decoded, index="time")

    first, second = paired(lambda: s.bars("day"), from_records, 201)
    figures.append(figure('s.bars("day") %d bars' % len(decoded), first, second, 1.3,
                          "DataFrame from decoded records"))
    first, second = paired(lambda: s.bars_numpy("day"), from_records, 201)
    figures.append(figure('s.bars_numpy("day") %d bars' % len(decoded), first, second, None,
                          "DataFrame from decoded records"))

    reg = demo(a.demo, os.path.join(a.work, "wide"), "--stocks", "5000", "--days", "100",
               "--ticks", "10", "--min1-days", "0", "--min5-days", "0")
    cat = vavazav.open(registry=reg)
    count = len(cat.stocks())
    took = statistics.median(timed(cat.stocks) for _ in range(21))
    figures.append({"name": "cat.stocks() of %d stocks" % count, "ratio": took / 0.020,
                    "goal": 1.0, "reference": "20 ms", "seconds": took,
                    "reference_seconds": 0.020})

    reg = demo(a.demo, os.path.join(a.work, "loop"), "--stocks", "2500")
    out = os.path.join(a.work, "loop-csv")
    if not glob.glob(os.path.join(out, "*.csv")):
        subprocess.run([a.export, "--registry", reg, "--all", "--out", out, "day"], check=True,
                       stderr=subprocess.DEVNULL)
    keys = list(vavazav.open(registry=reg).stocks().key)
    folders = [(os.path.basename(p), p) for p in
               sorted(glob.glob(os.path.join(a.work, "loop", "drive_c", "*", "data", "*")))]

    def module_loop():
        cat = vavazav.open(registry=reg)
        for key in keys:
            cat.stock(key).bars("day")

    files = sorted(glob.glob(os.path.join(out, "*.csv")))

    def csv_loop():
        for path in files:
            pd.read_csv(path, index_col="时间", parse_dates=["时间"])

    first, second = paired(module_loop, lambda: numpy_day_frames(folders), 5)
    figures.append(figure("Python loop over every stock's daily bars (%d stocks)" % len(keys),
                          first, second, 1.0, "plain numpy reader -> DataFrames"))
    first, second = paired(module_loop, csv_loop, 2)
    figures.append(figure("  the same loop", first, second, None,
                          "pandas.read_csv of the exporter's files, dates parsed"))

    def panel():
        with vavazav.open(registry=reg) as cat:
            return cat.bars()

    rows = len(panel())
    first, second = paired(panel, lambda: numpy_day_frames(folders), 3)
    figures.append(figure("cat.bars() panel of every stock's daily bars (%d rows)" % rows, first,
                          second, None, "plain numpy reader -> DataFrames"))
    json.dump({"figures": figures, "core": core}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
