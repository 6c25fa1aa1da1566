#!/usr/bin/env python3
"""Whole-program figures for scripts/bench, printed as JSON on stdout.

The viewer's start-up on the offscreen platform until its window is shown with the catalog
loaded (bench/viewer_startup runs the viewer's program and quits from the event loop right after
the show, printing "shown after N ms", counted from main), a cold `vavazav-export stocks`
process, whole-market --all exports on every usable core, on four and on one (sched_setaffinity,
as taskset does), a plain copy of the folder the export wrote (cp -r), and the peak resident
memory of each program (the child's own rusage from wait4). Dirty pages are written back (sync)
before each timed run that writes, so that no run pays for the write-back of another.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

STARTUP_RUNS = 5
STOCKS_RUNS = 30
EXPORT_RUNS = 3  # each whole-market day export; the table shows the median


def wait_child(proc):
    """Waits for `proc`; returns (exit status, peak resident set in bytes)."""
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss * 1024  # ru_maxrss is in KiB on Linux


def viewer_startup(viewer, prefix, work):
    env = dict(os.environ)
    runtime = os.path.join(work, "xdg-runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update(QT_QPA_PLATFORM="offscreen", WINEPREFIX=prefix,
               XDG_RUNTIME_DIR=runtime)
    runs = []
    for _ in range(STARTUP_RUNS):
        start = time.perf_counter()
        proc = subprocess.Popen([viewer], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        shown_ms = inner_ms = None
        lines = []
        for line in proc.stderr:
            lines.append(line.rstrip("\n"))
            if line.startswith("vavazav: shown after "):
                shown_ms = (time.perf_counter() - start) * 1000
                inner_ms = float(line.split()[3])
        status, peak = wait_child(proc)
        if status != 0 or shown_ms is None:
            sys.exit("bench: the viewer did not start: status %d\n%s" % (status, "\n".join(lines)))
        runs.append({"spawn_to_shown_ms": shown_ms, "main_to_shown_ms": inner_ms,
                     "peak_rss_bytes": peak})
    return runs


def pinned(cpus):
    """A preexec_fn that limits the child to `cpus` (None: no limit)."""
    if cpus is None:
        return None
    return lambda: os.sched_setaffinity(0, cpus)


def stocks_listing(exporter, prefix):
    """Cold processes of `vavazav-export stocks`: spawn to exit, STOCKS_RUNS runs."""
    runs = []
    for _ in range(STOCKS_RUNS):
        start = time.perf_counter()
        proc = subprocess.Popen([exporter, "--registry", os.path.join(prefix, "system.reg"),
                                 "stocks"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        lines = proc.stdout.read().count(b"\n")
        status, peak = wait_child(proc)
        ms = (time.perf_counter() - start) * 1000
        if status != 0:
            sys.exit("bench: the stocks listing failed: status %d" % status)
        runs.append({"ms": ms, "peak_rss_bytes": peak, "stocks": lines - 1})
    return runs


def export_all(exporter, prefix, work, kind, cpus=None, keep=False):
    out = os.path.join(work, "export-" + kind)
    shutil.rmtree(out, ignore_errors=True)
    os.sync()
    start = time.perf_counter()
    proc = subprocess.Popen([exporter, "--registry", os.path.join(prefix, "system.reg"), "--all",
                             "--out", out, kind], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            preexec_fn=pinned(cpus))
    err = proc.stderr.read()
    status, peak = wait_child(proc)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("bench: the %s export failed: status %d\n%s" % (kind, status, err))
    files = bars = size = 0
    with os.scandir(out) as entries:
        for entry in entries:
            with open(entry.path, "rb") as f:
                data = f.read()
            bars += data.count(b"\n") - 1  # the header row
            size += len(data)
            files += 1
    result = {"kind": kind, "cores": len(cpus) if cpus else len(os.sched_getaffinity(0)),
              "seconds": seconds, "peak_rss_bytes": peak, "files": files, "bars": bars,
              "bytes": size, "summary": err.strip().splitlines()[-1] if err.strip() else ""}
    if keep:
        result["folder"] = out
    else:
        shutil.rmtree(out, ignore_errors=True)
    return result


def plain_copy(folder, work):
    """cp -r of an export's folder into a fresh one: what the disk takes for the same files."""
    to = os.path.join(work, "copy")
    shutil.rmtree(to, ignore_errors=True)
    os.sync()
    start = time.perf_counter()
    subprocess.run(["cp", "-r", folder, to], check=True)
    seconds = time.perf_counter() - start
    shutil.rmtree(to, ignore_errors=True)
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", default="")
    parser.add_argument("--exporter", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    result = {"startup": [], "exports": [], "stocks": []}
    if args.viewer:
        result["startup"] = viewer_startup(args.viewer, args.prefix, args.work)
    result["stocks"] = stocks_listing(args.exporter, args.prefix)
    result["stocks_median_ms"] = statistics.median(r["ms"] for r in result["stocks"])
    usable = sorted(os.sched_getaffinity(0))
    # Every usable core (the program's default), four and one; the folder of the first run is
    # copied as the plain-copy comparison.
    for cpus in [None] + ([set(usable[:4])] if len(usable) >= 4 else []) + [{usable[0]}]:
        runs = []
        for run in range(EXPORT_RUNS):
            e = export_all(args.exporter, args.prefix, args.work, "day", cpus=cpus,
                           keep=cpus is None and run == 0)
            if "folder" in e:
                e["copy_seconds"] = plain_copy(e.pop("folder"), args.work)
                shutil.rmtree(os.path.join(args.work, "export-day"), ignore_errors=True)
            runs.append(e)
        summary = dict(runs[0])
        summary["runs_seconds"] = [r["seconds"] for r in runs]
        summary["seconds"] = statistics.median(summary["runs_seconds"])
        summary["peak_rss_bytes"] = max(r["peak_rss_bytes"] for r in runs)
        result["exports"].append(summary)
    result["exports"].append(export_all(args.exporter, args.prefix, args.work, "minute"))
    result["startup_median_ms"] = (
        statistics.median(r["spawn_to_shown_ms"] for r in result["startup"])
        if result["startup"] else None)
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
