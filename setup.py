"""Build of the Python package korfit: metadata here, the build in CMake (see pyproject.toml)."""

import os
import re
import sys

from skbuild import setup

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"project\(korfit\s+VERSION\s+([0-9.]+)", cmake.read())
    if match is None:
        raise RuntimeError("no project version in CMakeLists.txt")
    return match.group(1)


setup(
    name="korfit",
    version=project_version(),
    description="2-D geometric fitting: lines, circles, ellipses, parabolas and transforms on NumPy arrays",
    license="Proprietary",
    python_requires=">=3.9",
    install_requires=["numpy>=1.21"],
    packages=["korfit"],
    package_dir={"": "python"},
    package_data={"korfit": ["py.typed", "*.pyi"]},
    include_package_data=False,
    zip_safe=False,
    cmake_install_dir="python",
    cmake_args=[
        "-DCMAKE_BUILD_TYPE=Release",
        "-DKORFIT_BUILD_PYTHON=ON",
        "-DKORFIT_PYTHON_WHEEL=ON",
        "-DKORFIT_INSTALL=OFF",
        "-DKORFIT_BUILD_TESTS=OFF",
        "-DKORFIT_BUILD_EXAMPLES=OFF",
        "-DKORFIT_BUILD_TOOLS=OFF",
        "-DKORFIT_BUILD_BENCH=OFF",
        f"-DPython_EXECUTABLE={sys.executable}",
    ],
)
