"""The build of the Python package: CMake builds and installs vavazav (module and package files)
into the build's library folder, for the interpreter running this script. pyproject.toml holds
the metadata."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(vavazav VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent.parent
        configure = ["cmake", "-S", str(ROOT), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release",
                     "-DVAVAZAV_BUILD_APP=OFF", "-DVAVAZAV_BUILD_TESTS=OFF",
                     "-DVAVAZAV_BUILD_BENCH=OFF", "-DVAVAZAV_REQUIRE_PYTHON=ON",
                     f"-DPython_EXECUTABLE={sys.executable}",
                     f"-DVAVAZAV_PYTHON_INSTALL_DIR={target}"]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "vavazav_python_core",
                        "-j", jobs], check=True)
        subprocess.run(["cmake", "--install", str(build), "--component", "python"], check=True)


setup(
    version=project_version(),
    packages=["vavazav"],
    package_dir={"": "python"},
    ext_modules=[Extension("vavazav._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
