"""The package builds as a wheel offline, with the three libraries inside, and installs into a venv.

Builds the whole library (Release) through pyproject.toml in a copy of the
source tree, so it takes a while: it is the path `pip install .` takes too.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import venv
import zipfile
from pathlib import Path

import pytest

from support import check_stubs

ROOT = Path(__file__).resolve().parents[2]
UNDER_SANITIZERS = "asan" in os.environ.get("LD_PRELOAD", "")

pytestmark = [
    pytest.mark.skipif(UNDER_SANITIZERS, reason="the wheel is a plain Release build: checked in the dev build"),
    pytest.mark.skipif(any(importlib.util.find_spec(module) is None for module in ("build", "skbuild")),
                       reason="python3-build and python3-skbuild are not installed (scripts/setup.sh)"),
]

USE = """
import importlib.metadata, sys
import numpy as np
import korfit
assert importlib.metadata.version("korfit") == korfit.__version__, importlib.metadata.version("korfit")
assert korfit.__file__.startswith(sys.argv[1]), korfit.__file__
cx, cy, r = korfit.fit_circle(np.array([[1.0, 0.0], [0.0, 1.0], [-1.0, 0.0], [0.0, -1.0]]) * 2 + 5)
assert abs(cx - 5) < 1e-12 and abs(cy - 5) < 1e-12 and abs(r - 2) < 1e-12
assert abs(korfit.roundness(np.array([[1.0, 0.0], [0.0, 1.0], [-1.0, 0.0], [0.0, -1.0]]), reference="mc").radius - 1) < 1e-12
print(korfit.__version__)
"""


def source_copy(target):
    skip = shutil.ignore_patterns("build", "_skbuild", "dist", "*.egg-info", ".git", "__pycache__")
    shutil.copytree(ROOT, target, ignore=skip)
    return target


def test_wheel_carries_the_libraries_and_installs_into_a_venv(tmp_path):
    source = source_copy(tmp_path / "source")
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    env["CMAKE_BUILD_PARALLEL_LEVEL"] = str(min(6, os.cpu_count() or 1))
    built = subprocess.run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir",
                            str(tmp_path / "dist"), str(source)], capture_output=True, text=True, env=env)
    assert built.returncode == 0, built.stdout[-4000:] + built.stderr[-4000:]
    wheels = list((tmp_path / "dist").glob("korfit-*.whl"))
    assert len(wheels) == 1
    names = set(zipfile.ZipFile(wheels[0]).namelist())
    for expected in ("korfit/__init__.py", "korfit/__init__.pyi", "korfit/py.typed", "korfit/libkorfit.so.1",
                     "korfit/libkorrt.so.1", "korfit/libkorform.so.1"):
        assert expected in names, sorted(names)
    assert any(name.startswith("korfit/_core.") and name.endswith(".so") for name in names), sorted(names)

    environment = tmp_path / "venv"
    venv.create(environment, system_site_packages=True, with_pip=False)
    python = environment / "bin" / "python"
    installed = subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", "-q",
                                str(wheels[0])], capture_output=True, text=True, env=env)
    assert installed.returncode == 0, installed.stdout + installed.stderr
    site = subprocess.run([str(python), "-c", "import sysconfig; print(sysconfig.get_path('platlib'))"],
                          capture_output=True, text=True, env=env, check=True).stdout.strip()
    used = subprocess.run([str(python), "-c", USE, site], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert used.returncode == 0, used.stdout + used.stderr
    # editors and mypy see the installed package's stubs
    check_stubs(site, tmp_path / "mypy-cache")
