"""Shared data and independent reference methods for the korfit Python tests."""

import os
import re
import subprocess
import sys
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent

SEED = 20261225


def rng(offset=0):
    """A generator with a fixed seed (printed by pytest on failure through the test's name)."""
    return np.random.default_rng(SEED + offset)


def homogeneous(m00, m01, m10, m11, tx, ty):
    return np.array([[m00, m01, tx], [m10, m11, ty], [0.0, 0.0, 1.0]])


def rotation(theta, scale=1.0, tx=0.0, ty=0.0):
    c, s = scale * np.cos(theta), scale * np.sin(theta)
    return homogeneous(c, -s, s, c, tx, ty)


def apply(transform, points):
    points = np.asarray(points, dtype=float)
    return points @ transform[:2, :2].T + transform[:2, 2]


def line_through(point, angle):
    """(c, s, d) of the line through point with direction angle: c*y - s*x = d."""
    c, s = np.cos(angle), np.sin(angle)
    return np.array([c, s, c * point[1] - s * point[0]])


def line_distances(lines, points):
    """Signed distances s*x - c*y + d of points from their lines."""
    lines = np.asarray(lines)
    return lines[:, 1] * points[:, 0] - lines[:, 0] * points[:, 1] + lines[:, 2]


def svd_line(points):
    """Total-least-squares line by SVD: (unit direction, centroid, rms)."""
    centroid = points.mean(axis=0)
    _, singular, vt = np.linalg.svd(points - centroid, full_matrices=False)
    return vt[0], centroid, singular[-1] / np.sqrt(len(points))


def affine_lstsq(to, frm, weights=None):
    """The affine transform minimising sum w |to - T(frm)|^2, by a weighted linear solve."""
    w = np.ones(len(to)) if weights is None else np.asarray(weights, dtype=float)
    design = np.column_stack([frm, np.ones(len(frm))]) * np.sqrt(w)[:, None]
    solution, *_ = np.linalg.lstsq(design, to * np.sqrt(w)[:, None], rcond=None)
    return homogeneous(solution[0, 0], solution[1, 0], solution[0, 1], solution[1, 1], solution[2, 0],
                       solution[2, 1])


def point_to_line_lstsq(points, lines, weights=None):
    """The affine map minimising sum w dist(T(p), L)^2, by a weighted linear solve in its six parameters."""
    w = np.ones(len(points)) if weights is None else np.asarray(weights, dtype=float)
    c, s, d = lines[:, 0], lines[:, 1], lines[:, 2]
    x, y = points[:, 0], points[:, 1]
    # residual s*X - c*Y + d with (X, Y) = T(p); unknowns m00, m01, m10, m11, tx, ty
    design = np.column_stack([s * x, s * y, -c * x, -c * y, s, -c]) * np.sqrt(w)[:, None]
    u, *_ = np.linalg.lstsq(design, -d * np.sqrt(w), rcond=None)
    return homogeneous(u[0], u[1], u[2], u[3], u[4], u[5])


def mypy(*files, path, cache):
    """mypy --strict on files, with MYPYPATH=path."""
    # mypy loads nothing of korfit: no sanitizer runtimes for it
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    env["MYPYPATH"] = str(path)
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir",
                           str(cache), *map(str, files)], capture_output=True, text=True, env=env, cwd=HERE)


def mistakes(path):
    """Line numbers of the lines marked as mistakes."""
    lines = Path(path).read_text().splitlines()
    return {i + 1 for i, line in enumerate(lines) if "# mistake" in line}


def check_stubs(package_parent, cache):
    """typing_example.py passes mypy --strict against the package in package_parent, and every
    marked line of typing_mistakes.py, and nothing else, is reported."""
    result = mypy(HERE / "typing_example.py", HERE / "typing_mistakes.py", path=package_parent, cache=cache)
    reported = {}
    for line in result.stdout.splitlines():
        match = re.match(r"typing_(\w+)\.py:(\d+): error", line)
        assert match, result.stdout + result.stderr
        reported.setdefault(match.group(1), set()).add(int(match.group(2)))
    assert "example" not in reported, result.stdout
    assert reported.get("mistakes") == mistakes(HERE / "typing_mistakes.py"), result.stdout
