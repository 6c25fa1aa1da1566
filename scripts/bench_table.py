#!/usr/bin/env python3
"""Prints the table of scripts/bench from the JSON files of one results folder.

Each row: case, median, target, ratio (median / target) and pass/fail. Times and memory pass
at a ratio of 1 or less, rates (bars per second) at 1 or more. Rows without a target are
measured and reported only. Exit status 1 when a case with a target fails or is missing.
"""

import json
import os
import sys

# Conversions of Google Benchmark's time units to seconds.
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

MS, US, S = ("ms", 1e-3), ("us", 1e-6), ("s", 1.0)

# (program, benchmark, case, quantity, display unit, target in display units or None)
# quantity: "time" (median real time), the name of a counter of the median aggregate, or
# ("over", benchmark): the median time over that of another benchmark of the same program.
CASES = [
    ("catalog_bench", "BM_CatalogLoad", "catalog load, 2 markets x 5,000 stocks", "time", MS, 20),
    ("catalog_bench", "BM_LiteralIndexScanSample",
     "literal per-entry index scan, 100 SZ stocks x 4 files", "time", MS, None),
    ("catalog_bench", "BM_LiteralIndexScanSample",
     "  the same scaled to the whole catalog", "catalog_s", S, None),
    ("catalog_bench", "BM_CatalogLoad", "  catalog load speed-up over it (x)", "literal_ratio",
     ("x", 1.0), None),
    ("catalog_bench", "BM_HostileFilesAnswerAtOnce/0",
     "catalog over stkInfo60.dat -> /dev/urandom (refused)", "time", MS, 1000),
    ("catalog_bench", "BM_HostileFilesAnswerAtOnce/1",
     "catalog over a sparse 4 GB stkInfo60.dat, 2^31-1 stocks", "time", MS, 1000),
    ("catalog_bench", "BM_HostileFilesAnswerAtOnce/2",
     "daily bars over a sparse 100 GB day.dat, 2^31-1 entries", "time", MS, 1000),
    ("readers_bench", "BM_QuoteRefresh", "quote refresh (152 bytes)", "time", US, None),
    ("readers_bench", "BM_TickLoad5900", "tick load, 5,900 ticks", "time", US, 1000),
    ("readers_bench", "BM_TickCreateAndLoad5900", "tick reader created + load, 5,900 ticks",
     "time", US, 1000),
    ("readers_bench", "BM_TickIndexedReads5900", "tick indexed reads, 5,900 x 2 from memory",
     "time", US, None),
    ("bars_bench", "BM_DailyFirstCount", "daily first GetCount, 6,400 bars, 20 ex-rights, on",
     "time", US, 1000),
    ("bars_bench", "BM_DailySecondCount", "daily repeated GetCount", "time", US, 20),
    ("bars_bench", "BM_Min1FirstCount",
     "1-minute first GetCount, 12,800 bars + 5,900 loaded ticks", "time", US, 1000),
    ("bars_bench", "BM_Min1FirstCountFreshTicks", "  the same with a fresh tick reader", "time",
     US, 1000),
    ("bars_bench", "BM_Min1Count", "1-minute repeated GetCount (today's bars rebuilt)", "time",
     US, 1000),
    ("view_bench", "BM_TicksIntoGrid/5900", "tick grid, 5,900 rows (fake readers)", "time", MS,
     15),
    ("view_bench", "BM_TicksIntoFreshGrid/5900", "tick grid, 5,900 rows, new grid", "time", MS,
     15),
    ("view_bench", "BM_RealTicksIntoGrid", "tick grid, 5,900 rows (real readers)", "time", MS,
     15),
    ("view_bench", "BM_TicksIntoFreshGrid/13000", "tick grid, 13,000 rows, new grid", "time", MS,
     None),
    ("view_bench", "BM_DailyBarsIntoGrid/6400", "daily bar grid, 6,400 rows (fake readers)",
     "time", MS, 15),
    ("view_bench", "BM_RealDailyBarsIntoGrid", "daily bar grid, 6,400 rows (real readers)",
     "time", MS, 15),
    ("view_bench", "BM_RealMinuteBarsIntoGrid", "1-minute bar grid, 13,006 rows (real readers)",
     "time", MS, 15),
    ("view_bench", "BM_RealQuoteIntoGrid", "quote grid, 2 x 36", "time", US, 15000),
    ("view_bench", "BM_RealFinanceIntoGrid", "finance grid, 2 x 52", "time", US, 15000),
    ("view_bench", "BM_RealExRightsIntoGrid", "ex-rights grid, 96 records", "time", US, 15000),
    ("view_bench", "BM_RealChartOf/0", "window's chart of the daily grid, 6,400 bars", "time",
     MS, None),
    ("view_bench", "BM_RealChartOf/1", "window's chart of the tick grid, 5,900 ticks", "time", MS,
     None),
    ("view_bench", "BM_RealQuietLiveRound/0", "live refresh round, nothing changed (daily)",
     "time", US, None),
    ("view_bench", "BM_RealQuietLiveRound/1", "live refresh round, nothing changed (ticks)",
     "time", US, None),
    ("export_bench", "BM_FormatAndWriteBarGrid", "exporter csv format + write (bars/s)",
     "items_per_second", ("M/s", 1e6), 2),
    ("export_bench", "BM_FormatBarGrid/0", "  csv format alone (bars/s)", "items_per_second",
     ("M/s", 1e6), 2),
    ("export_bench", "BM_FormatBarGrid/1", "  tsv format alone (bars/s)", "items_per_second",
     ("M/s", 1e6), 2),
    ("export_bench", "BM_PresentFormatWriteDay", "  presenter + grid + csv + write per stock (bars/s)",
     "items_per_second", ("M/s", 1e6), None),
    ("export_bench", "BM_DirectFormatWriteDay", "  direct formatter + write per stock (bars/s)",
     "items_per_second", ("M/s", 1e6), 2),
    ("export_bench", "BM_ExportAllDay/threads:1",
     "--all day, 2 x 5,000 stocks x 1,500 bars, 1 thread", "time", S, None),
    ("export_bench", "BM_ExportAllDay/threads:1", "  its rate (bars/s)", "bars_per_s",
     ("M/s", 1e6), 2),
    ("export_bench", "BM_ExportAllDay/threads:4", "  the same on 4 threads", "time", S, 2.5),
    ("export_bench", "BM_ExportAllDay/threads:0", "  the same on the default threads", "time", S,
     None),
    ("export_bench", "BM_CopyExportedFiles", "  a plain copy of the files it wrote", "time", S,
     None),
    ("export_bench", "BM_ExportAllDay/threads:0", "  default threads over the plain copy (x)",
     ("over", "BM_CopyExportedFiles"), ("x", 1.0), None),
    ("catalog_bench", "BM_ExRightsCountBytes/0",
     "ex-rights count bytes of 5,000 slots, read in pieces", "time", US, None),
    ("catalog_bench", "BM_ExRightsCountBytes/1", "  the same, one 1-byte read each", "time", US,
     None),
    ("chart_bench", "BM_PaintThreePanes/0",
     "chart paint 1920x1080, 6,400 bars in view, MACD KDJ RSI + BOLL (widget's paint)", "time",
     MS, 16),
    ("chart_bench", "BM_PaintThreePanes/1", "  the same, the default view (~250 bars)", "time",
     MS, 16),
]

RATES = {"items_per_second", "bars_per_s"}


def load_benchmarks(folder):
    """{program: [benchmark entries of the median aggregate]}"""
    found = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith("_bench.json"):
            continue
        path = os.path.join(folder, name)
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print("bench: cannot read %s: %s" % (path, e), file=sys.stderr)
            continue
        found[name[:-5]] = [b for b in data.get("benchmarks", [])
                            if b.get("aggregate_name") == "median"]
    return found


def find(entries, benchmark):
    for b in entries:
        run = b.get("run_name", b.get("name", ""))
        if not run.startswith(benchmark):
            continue
        # What may follow: options such as /repeats:10 or /real_time, never another argument.
        rest = run[len(benchmark):]
        if rest == "" or (rest.startswith("/") and not rest[1:2].isdigit()):
            return b
    return None


def value_of(entry, quantity, unit):
    if quantity == "time":
        seconds = entry["real_time"] * UNIT_SECONDS[entry.get("time_unit", "ns")]
        return seconds / unit[1]
    if quantity not in entry:
        return None
    return entry[quantity] / unit[1]


def number(v):
    if v is None:
        return "-"
    if v >= 100:
        return "%.0f" % v
    if v >= 10:
        return "%.1f" % v
    return "%.3g" % v


def figures_of(folder):
    """The figures of the whole programs and of the Python module (ratios to their references)."""
    found = []
    machine = None
    for name in ("programs.json", "python.json"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            data = json.load(f)
        found.extend(data.get("figures", []))
        machine = machine or data.get("machine_before")
    return found, machine


def figure_lines(figures):
    """One "figure: ratio (goal)" line each; the count of those missing their goal."""
    lines = []
    failed = 0
    for f in figures:
        goal = f.get("goal")
        ratio = f["ratio"]
        if goal is None:
            verdict = "measured"
        elif ratio <= goal:
            verdict = "pass"
        else:
            verdict = "FAIL"
            failed += 1
        shown_goal = "-" if goal is None else "<= %.2f" % goal
        detail = ""
        if "seconds" in f and "reference_seconds" in f:
            detail = ", %s against %s (%s)" % (seconds_text(f["seconds"]),
                                                seconds_text(f["reference_seconds"]),
                                                f.get("reference", ""))
        elif "bytes" in f:
            detail = ", %.1f MB" % (f["bytes"] / 1e6)
        lines.append("%s: %.2f (goal %s) %s%s" % (f["name"], ratio, shown_goal, verdict, detail))
    return lines, failed


def seconds_text(s):
    return "%.3g s" % s if s >= 1 else "%.3g ms" % (s * 1000)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench-results"
    benchmarks = load_benchmarks(folder)
    rows = []
    for program, benchmark, case, quantity, unit, target in CASES:
        entries = benchmarks.get(program)
        entry = find(entries, benchmark) if entries is not None else None
        if isinstance(quantity, tuple):  # ("over", other): this time over the other's
            other = find(entries, quantity[1]) if entries is not None else None
            value = (value_of(entry, "time", S) / value_of(other, "time", S)
                     if entry is not None and other is not None else None)
            quantity = "ratio"
        else:
            value = value_of(entry, quantity, unit) if entry is not None else None
        rows.append((case, value, unit[0], target, quantity in RATES))

    failed = 0
    header = ("case", "median", "target", "ratio", "result")
    lines = []
    for case, value, unit, target, is_rate in rows:
        ratio = value / target if value is not None and target else None
        if target is None:
            result = "measured" if value is not None else "not run"
        elif value is None:
            result = "MISSING"
            failed += 1
        elif (ratio >= 1) if is_rate else (ratio <= 1):
            result = "pass"
        else:
            result = "FAIL"
            failed += 1
        shown_target = "-" if target is None else ("%s%s %s" % (">= " if is_rate else "< ",
                                                              number(target), unit))
        shown_ratio = "-"
        if ratio is not None:
            shown_ratio = "%.3f" % ratio if ratio >= 0.01 else "%.2g" % ratio
        lines.append((case, "%s %s" % (number(value), unit) if value is not None else "-",
                      shown_target, shown_ratio, result))
    widths = [max(len(r[i]) for r in lines + [header]) for i in range(5)]
    def show(r):
        return "| " + " | ".join(r[i].ljust(widths[i]) if i == 0 else r[i].rjust(widths[i])
                                 for i in range(5)) + " |"
    print(show(header))
    print("|" + "|".join(("-" * (w + 1) + ":") if i else ("-" * (w + 2))
                         for i, w in enumerate(widths)) + "|")
    for r in lines:
        print(show(r))
    figures, machine = figures_of(folder)
    if figures:
        print()
        if machine:
            print("machine: %d cores (%d usable), %s, load %s" %
                  (machine["cores"], machine["usable"], machine["cpu"],
                   " ".join("%.2f" % x for x in machine["load"])))
        shown, missed = figure_lines(figures)
        for line in shown:
            print(line)
        failed += missed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
