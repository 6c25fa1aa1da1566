#!/usr/bin/env python3
"""Whole-program figures for scripts/bench, printed as JSON on stdout.

The machine is shared and its speed moves from minute to minute, so every figure is a ratio to a
reference run right beside it: A B A B, both pinned to the same cores (sched_setaffinity, as
taskset does), the ratio of each pair taken and the median of the pairs reported.

- `--all day` on four cores and on one, durable (the default: each file on the disk before it
  gets its name) and with --no-sync, each run into a fresh folder (removed afterwards, then
  `sync`, so that no run pays for another's write-back), against `cat` of the files it wrote to
  /dev/null; the CPU time (user + system, the child's rusage) of four threads against one;
- `ticks SZ000001` and a cold `stocks` process against `cat` of the csv it prints and of both
  markets' stkInfo60.dat;
- the whole installation's daily bars into one SQLite database against `--all day` csv, with
  and without --no-sync, on four cores;
- the viewer from its spawn to the first paint of its window (bench/viewer_startup), under Xvfb
  and offscreen, against a Qt program with a window of Chinese text alone (bench/empty_window),
  and the peak resident memory of the painted viewer.
"""

import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

EXPORT_PAIRS = {4: 5, 1: 3}
PROCESS_PAIRS = 30
STARTUP_PAIRS = 9


def run(command, cpus, stdout=subprocess.DEVNULL, env=None, want=None):
    """Runs `command` pinned to `cpus`; returns (seconds, cpu seconds, peak rss bytes, stderr).
    `want`: a line prefix of stderr whose arrival ends the timing (the child keeps running)."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    seen = None
    lines = []
    for line in proc.stderr:
        text = line.decode("utf-8", "replace").rstrip("\n")
        lines.append(text)
        if want is not None and seen is None and text.startswith(want):
            seen = time.perf_counter() - start
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0 or (want is not None and seen is None):
        sys.exit("bench: %s failed: status %d\n%s" % (" ".join(command[:4]), code,
                                                      "\n".join(lines[-20:])))
    return (seen if want is not None else seconds, usage.ru_utime + usage.ru_stime,
            usage.ru_maxrss * 1024, lines)


def pairs(a, b, count):
    """A B A B ...: (list of a's results, list of b's results)."""
    first, second = [], []
    for _ in range(count):
        first.append(a())
        second.append(b())
    return first, second


def ratio_of(first, second):
    """The median of the pairs' ratios of their first items (the times)."""
    return statistics.median(x[0] / y[0] for x, y in zip(first, second))


def figure(name, first, second, goal, reference, extra=None):
    result = {"name": name, "ratio": ratio_of(first, second), "goal": goal,
              "reference": reference,
              "seconds": statistics.median(x[0] for x in first),
              "reference_seconds": statistics.median(y[0] for y in second),
              "runs": [x[0] for x in first], "reference_runs": [y[0] for y in second]}
    if extra:
        result.update(extra)
    return result


def export_figures(exporter, registry, work, cpus_four, cpu_one):
    figures = []
    cpu = {}
    counter = [0]
    for cpus, sync in ((cpus_four, True), (cpus_four, False), (cpu_one, True), (cpu_one, False)):
        state = {}

        def export():
            counter[0] += 1
            out = os.path.join(work, "export-%d" % counter[0])
            shutil.rmtree(out, ignore_errors=True)
            os.sync()
            r = run([exporter, "--registry", registry, "--all", "--out", out, "day"] +
                    ([] if sync else ["--no-sync"]), cpus)
            state["out"] = out
            return r

        def cat():
            out = state["out"]
            files = sorted(glob.glob(os.path.join(out, "*")))
            state["files"] = len(files)
            state["bytes"] = sum(os.path.getsize(f) for f in files)
            r = run(["cat", *files], cpus)
            shutil.rmtree(out, ignore_errors=True)
            return r

        first, second = pairs(export, cat, EXPORT_PAIRS[len(cpus)])
        if not sync:
            cpu[len(cpus)] = statistics.median(x[1] for x in first)
        name = "--all day, %d core%s%s" % (len(cpus), "" if len(cpus) == 1 else "s",
                                          "" if sync else ", --no-sync")
        goal = None if sync else (1.5 if len(cpus) == 4 else 4.0)
        figures.append(figure(name, first, second, goal, "cat of the output",
                              {"cores": sorted(cpus), "files": state["files"],
                               "bytes": state["bytes"],
                               "peak_rss_bytes": max(x[2] for x in first),
                               "cpu_seconds": statistics.median(x[1] for x in first)}))
    # CPU time, not waiting for the disk: the runs without it.
    figures.append({"name": "--all threads: CPU time on 4 threads over 1 core (--no-sync)",
                    "ratio": cpu[4] / cpu[1], "goal": 1.10, "reference": "1-core CPU time",
                    "seconds": cpu[4], "reference_seconds": cpu[1]})
    return figures


def process_figures(exporter, demo, registry, prefix, work, cpus):
    figures = []
    # A full day of ticks: the whole-market installation cuts them to what its blocks address.
    ticks_prefix = os.path.join(work, "ticks-demo")
    if not os.path.exists(os.path.join(ticks_prefix, "system.reg")):
        subprocess.run([demo, "--out", ticks_prefix, "--stocks", "20", "--days", "100",
                        "--ticks", "5900"], check=True, stdout=subprocess.DEVNULL)
    tick_registry = os.path.join(ticks_prefix, "system.reg")
    csv = os.path.join(work, "ticks.csv")
    with open(csv, "wb") as f:
        run([exporter, "--registry", tick_registry, "ticks", "SZ000001"], cpus, stdout=f)
    with open(csv, "rb") as f:
        ticks = f.read().count(b"\n") - 1
    first, second = pairs(
        lambda: run([exporter, "--registry", tick_registry, "ticks", "SZ000001"], cpus),
        lambda: run(["cat", csv], cpus), PROCESS_PAIRS)
    figures.append(figure("ticks SZ000001 (%d), process" % ticks, first, second, 3.0,
                          "cat of its csv"))
    infos = sorted(glob.glob(os.path.join(prefix, "**", "stkInfo60.dat"), recursive=True))
    first, second = pairs(lambda: run([exporter, "--registry", registry, "stocks"], cpus),
                          lambda: run(["cat", *infos], cpus), PROCESS_PAIRS)
    figures.append(figure("cold stocks process", first, second, 1.2,
                          "cat of both stkInfo60.dat"))
    return figures


SQLITE_PAIRS = 3


def sqlite_figures(exporter, registry, work, cpus):
    """The whole installation's daily bars into one SQLite database (--kinds bars_day) against
    --all day into csv files, both with their defaults (each file, or the database, on the disk
    before it gets its name) and both with --no-sync, on the same cores."""
    figures = []
    for extra in ([], ["--no-sync"]):
        state = {}

        def database():
            path = os.path.join(work, "bars.db")
            if os.path.exists(path):
                os.remove(path)
            os.sync()
            r = run([exporter, "--registry", registry, "--all", "--format", "sqlite", "--out",
                     path, "--kinds", "bars_day", *extra], cpus)
            state["bytes"] = os.path.getsize(path)
            os.remove(path)
            return r

        def files():
            out = os.path.join(work, "export-csv")
            shutil.rmtree(out, ignore_errors=True)
            os.sync()
            r = run([exporter, "--registry", registry, "--all", "--out", out, "day", *extra], cpus)
            shutil.rmtree(out, ignore_errors=True)
            return r

        first, second = pairs(database, files, SQLITE_PAIRS)
        name = "--all --format sqlite --kinds bars_day%s, %d cores" % (
            " --no-sync" if extra else "", len(cpus))
        figures.append(figure(name, first, second, 2.0 if not extra else None,
                              "--all day csv" + (" --no-sync" if extra else ""),
                              {"cores": sorted(cpus), "bytes": state["bytes"]}))
    return figures


def start_xvfb(cpus):
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("bench: Xvfb did not start")
        number += chunk
    os.close(read)
    return proc, ":" + number.decode().strip()


def startup_figures(viewer, empty, prefix, work, cpus):
    figures = []
    base = dict(os.environ)
    runtime = os.path.join(work, "xdg-runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    base.update(WINEPREFIX=prefix, XDG_RUNTIME_DIR=runtime,
                XDG_CONFIG_HOME=os.path.join(work, "xdg-config"))
    xvfb, display = start_xvfb(cpus)
    try:
        for platform, env in (("Xvfb", dict(base, QT_QPA_PLATFORM="xcb", DISPLAY=display)),
                              ("offscreen", dict(base, QT_QPA_PLATFORM="offscreen"))):
            def program(path):
                # A fresh settings folder each run: the window starts as a new user's would.
                shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
                return run([path], cpus, env=env, want="vavazav: painted after ")
            first, second = pairs(lambda: program(viewer), lambda: program(empty), STARTUP_PAIRS)
            figures.append(figure("viewer start to first paint, " + platform, first, second,
                                  1.1 if platform == "Xvfb" else None,
                                  "an empty Qt window with CJK text",
                                  {"peak_rss_bytes": max(x[2] for x in first),
                                   "reference_peak_rss_bytes": max(y[2] for y in second)}))
            figures.append({"name": "viewer peak memory painted, " + platform,
                            "ratio": max(x[2] for x in first) / 40e6, "goal": 1.0,
                            "reference": "40 MB", "bytes": max(x[2] for x in first)})
    finally:
        xvfb.terminate()
        xvfb.wait()
    return figures


def machine():
    load = os.getloadavg()
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"cores": os.cpu_count(), "usable": len(os.sched_getaffinity(0)), "cpu": model,
            "load": [round(x, 2) for x in load]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", default="")
    parser.add_argument("--empty-window", default="")
    parser.add_argument("--exporter", required=True)
    parser.add_argument("--demo", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", choices=["startup", "process", "export", "sqlite"],
                        help="one group of figures alone")
    parser.add_argument("--cores", default="",
                        help="four cores to pin to, e.g. 8,9,10,11 (default: the last four)")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    usable = sorted(os.sched_getaffinity(0))
    four = [int(c) for c in args.cores.split(",")] if args.cores else usable[-4:]
    if len(four) != 4:
        sys.exit("bench: four cores are needed, not %s" % four)
    cpus_four, cpu_one = set(four), {four[0]}
    registry = os.path.join(args.prefix, "system.reg")
    result = {"machine_before": machine(), "figures": []}
    wanted = lambda group: args.only in (None, group)
    if args.viewer and args.empty_window and wanted("startup"):
        result["figures"] += startup_figures(args.viewer, args.empty_window, args.prefix,
                                             args.work, cpus_four)
    if wanted("process"):
        result["figures"] += process_figures(args.exporter, args.demo, registry, args.prefix,
                                             args.work, cpu_one)
    if wanted("export"):
        result["figures"] += export_figures(args.exporter, registry, args.work, cpus_four, cpu_one)
    if wanted("sqlite"):
        result["figures"] += sqlite_figures(args.exporter, registry, args.work, cpus_four)
    result["machine_after"] = machine()
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
