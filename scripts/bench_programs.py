#!/usr/bin/env python3
"""Whole-program figures for scripts/bench, printed as JSON on stdout.

The viewer's start-up on the offscreen platform until its window is shown with the catalog
loaded (bench/viewer_startup runs the viewer's program and quits from the event loop right after
the show, printing "shown after N ms", counted from main), and the peak resident memory of the viewer and of
whole-market --all exports (the child's own rusage from wait4).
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


def export_all(exporter, prefix, work, kind):
    out = os.path.join(work, "export-" + kind)
    shutil.rmtree(out, ignore_errors=True)
    start = time.perf_counter()
    proc = subprocess.Popen([exporter, "--registry", os.path.join(prefix, "system.reg"), "--all",
                             "--out", out, kind], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    err = proc.stderr.read()
    status, peak = wait_child(proc)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("bench: the %s export failed: status %d\n%s" % (kind, status, err))
    files = bars = 0
    with os.scandir(out) as entries:
        for entry in entries:
            with open(entry.path, "rb") as f:
                bars += f.read().count(b"\n") - 1  # the header row
            files += 1
    shutil.rmtree(out, ignore_errors=True)
    return {"kind": kind, "seconds": seconds, "peak_rss_bytes": peak, "files": files,
            "bars": bars, "summary": err.strip().splitlines()[-1] if err.strip() else ""}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--viewer", default="")
    parser.add_argument("--exporter", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    result = {"startup": [], "exports": []}
    if args.viewer:
        result["startup"] = viewer_startup(args.viewer, args.prefix, args.work)
    for kind in ("day", "minute"):
        result["exports"].append(export_all(args.exporter, args.prefix, args.work, kind))
    result["startup_median_ms"] = (
        statistics.median(r["spawn_to_shown_ms"] for r in result["startup"])
        if result["startup"] else None)
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
