"""A demo installation written once per test session, and the exporter's CSV of it."""

import csv
import io
import os
import subprocess

import pytest

DEMO = os.environ.get("VAVAZAV_DEMO", "../../build/default/tools/vavazav-demo")
EXPORT = os.environ.get("VAVAZAV_EXPORT", "../../build/default/tools/export/vavazav-export")


def write_installation(folder, stocks=4):
    subprocess.run([DEMO, "--out", str(folder), "--stocks", str(stocks), "--days", "400",
                    "--ticks", "300", "--min1-days", "2", "--min5-days", "3"],
                   check=True, stdout=subprocess.DEVNULL)
    return folder / "system.reg"


@pytest.fixture(scope="session")
def registry(tmp_path_factory):
    return write_installation(tmp_path_factory.mktemp("demo"))


@pytest.fixture(scope="session")
def export(registry):
    """export(kind, key=None, *options) -> the rows of the exporter's CSV, header first."""
    def run(kind, key=None, *options):
        args = [EXPORT, "--registry", str(registry), "--format", "csv", *options, kind]
        if key is not None:
            args.append(key)
        out = subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8")
        return list(csv.reader(io.StringIO(out, newline="")))
    return run
