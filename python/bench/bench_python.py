"""Timings of the Python module; prints one line per figure.

    PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench_python.py \
        --demo build/release/tools/vavazav-demo --export build/release/tools/export/vavazav-export \
        --work build/release/bench-python
"""

import argparse
import glob
import os
import statistics
import subprocess
import time

import pandas as pd

import vavazav


def median_ms(call, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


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
    a = parser.parse_args()
    os.makedirs(a.work, exist_ok=True)

    # 6,400 daily bars: one stock per market holds the most a file entry addresses.
    reg = demo(a.demo, os.path.join(a.work, "days"), "--stocks", "1", "--days", "6400")
    s = vavazav.open(registry=reg).stock("SZ000001")
    n = len(s.bars("day"))
    print(f"bars('day') to a DataFrame, {n} bars, after the first load: "
          f"{median_ms(lambda: s.bars('day'), 50):.3f} ms (target < 2 ms)")
    print(f"bars_numpy('day'), {n} bars: {median_ms(lambda: s.bars_numpy('day'), 50):.3f} ms")

    reg = demo(a.demo, os.path.join(a.work, "wide"), "--stocks", "5000", "--days", "100",
               "--ticks", "10", "--min1-days", "0", "--min5-days", "0")
    cat = vavazav.open(registry=reg)
    count = len(cat.stocks())
    print(f"cat.stocks() of {count} stocks: {median_ms(cat.stocks, 20):.2f} ms (target < 20 ms)")

    reg = demo(a.demo, os.path.join(a.work, "loop"), "--stocks", "2500")
    out = os.path.join(a.work, "loop-csv")
    if not glob.glob(os.path.join(out, "*.csv")):
        subprocess.run([a.export, "--registry", reg, "--all", "--out", out, "day"], check=True,
                       stderr=subprocess.DEVNULL)
    keys = list(vavazav.open(registry=reg).stocks().key)

    def module_loop():
        cat = vavazav.open(registry=reg)
        for key in keys:
            cat.stock(key).bars("day")

    files = sorted(glob.glob(os.path.join(out, "*.csv")))

    def csv_loop():
        for path in files:
            pd.read_csv(path)

    ours = median_ms(module_loop, 3)
    theirs = median_ms(csv_loop, 3)
    print(f"every stock's daily bars, {len(keys)} stocks: vavazav {ours:.0f} ms, "
          f"pandas.read_csv of the exporter's files {theirs:.0f} ms, ratio {theirs / ours:.1f}x")

    def panel():
        with vavazav.open(registry=reg) as cat:
            return cat.bars()

    rows = len(panel())
    print(f"cat.bars() panel of every stock's daily bars, {len(keys)} stocks, {rows} rows: "
          f"{median_ms(panel, 3):.0f} ms")


if __name__ == "__main__":
    main()
