"""Builds and installs the Python module vesk (python/) from this checkout,
offline, with what Debian 12 provides:

    python3 -m venv --system-site-packages venv
    venv/bin/python -m pip install --no-build-isolation --no-index .

The extension vesk._vesk is built by the project's own CMake build (the
same sources, flags and libraries as vesk-resample's), configured in
setuptools' temporary folder for the interpreter that runs this script,
with only what the module needs: no tests, benchmarks, dialog or picture.
CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: every CPU).
"""

import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(Vesk VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package_dir = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        os.makedirs(build_dir, exist_ok=True)
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG",
            "-DCMAKE_CXX_COMPILER=g++",
            "-DVESK_BUILD_TESTS=OFF", "-DVESK_BUILD_BENCH=OFF", "-DVESK_BUILD_UI=OFF",
            "-DVESK_WITH_PLOT=OFF", "-DVESK_BUILD_PYTHON=ON",
            f"-DVESK_PYTHON={sys.executable}", f"-DVESK_PYTHON_PACKAGE_DIR={package_dir}",
        ])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", build_dir, "--target", "vesk_python",
                               "--parallel", jobs])


setup(
    version=version(),
    package_dir={"": "python"},
    packages=["vesk"],
    include_package_data=False,
    ext_modules=[Extension("vesk._vesk", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
