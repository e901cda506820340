"""Results are frozen values: they unpack, compare, hash, copy, pickle (also across processes) and give _asdict()."""

import copy
import json
import math
import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import korfit
from support import apply, homogeneous, rng, rotation


def circle_points(cx, cy, r, n=12):
    angles = np.linspace(0.0, 2.0 * np.pi, n, endpoint=False)
    return np.column_stack([cx + r * np.cos(angles), cy + r * np.sin(angles)])


def sample_results():
    """One result of every class, from exact data (ignored indices included)."""
    generator = rng(40)
    line = np.column_stack([np.arange(8.0), 0.5 * np.arange(8.0) + 1.0])
    line[3, 1] += 4.0
    ellipse_angles = np.linspace(0.0, 2.0 * np.pi, 9, endpoint=False)
    ellipse = np.column_stack([3.0 * np.cos(ellipse_angles), 1.5 * np.sin(ellipse_angles)]) @ rotation(0.4)[:2, :2].T
    x = np.linspace(-2.0, 2.0, 11)
    src = generator.uniform(-5.0, 5.0, (10, 2))
    return {
        "line": korfit.fit_line(line, ignore=1),
        "circle": korfit.fit_circle(circle_points(1.0, -2.0, 3.0)),
        "ellipse": korfit.fit_ellipse(ellipse + [5.0, 6.0]),
        "parabola": korfit.fit_parabola(np.column_stack([x, 0.5 * x ** 2])),
        "transform": korfit.fit_point_to_point(src, apply(rotation(0.3, 2.0, 1.0, -1.0), src), dof="similarity"),
    }


# (family, the documented unpacking, computed from the attributes)
UNPACKING = [
    ("line", lambda f: (f.point, f.direction)),
    ("circle", lambda f: (f.center[0], f.center[1], f.radius)),
    ("ellipse", lambda f: (f.center[0], f.center[1], f.radii[0], f.radii[1], f.angle)),
    ("parabola", lambda f: (f.vertex[0], f.vertex[1], f.coefficient, f.angle)),
    ("transform", lambda f: tuple(f.transform[:2].ravel())),
]


@pytest.mark.parametrize("family,expected", UNPACKING, ids=[u[0] for u in UNPACKING])
def test_unpacking_gives_the_parameters_in_the_documented_order(family, expected):
    fit = sample_results()[family]
    unpacked = tuple(fit)
    want = expected(fit)
    assert len(fit) == len(want) == len(unpacked)
    for got, value in zip(unpacked, want):
        np.testing.assert_array_equal(got, value)
    np.testing.assert_array_equal(fit[-1], want[-1])


def test_circle_unpacks_as_cx_cy_r():
    cx, cy, r = korfit.fit_circle(circle_points(1.0, -2.0, 3.0))
    assert (cx, cy, r) == pytest.approx((1.0, -2.0, 3.0), abs=1e-14)


def test_values_compare_hash_copy_and_pickle():
    results = sample_results()
    again = sample_results()
    for name, fit in results.items():
        assert fit == again[name] and not (fit != again[name]) and hash(fit) == hash(again[name]), name
        for other_name, other in results.items():
            assert (fit == other) == (name == other_name)
        assert copy.deepcopy(fit) == fit and copy.copy(fit) == fit
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            restored = pickle.loads(pickle.dumps(fit, protocol=protocol))
            assert type(restored) is type(fit) and restored == fit and repr(restored) == repr(fit)
    assert len({fit: name for name, fit in results.items()}) == len(results)
    # a differing field makes them differ
    assert korfit.fit_circle(circle_points(1.0, -2.0, 3.0)) != korfit.fit_circle(circle_points(1.0, -2.0, 3.5))
    assert korfit.fit_circle(circle_points(0.0, 0.0, 1.0)) != (0.0, 0.0, 1.0)


def test_results_are_frozen():
    for name, fit in sample_results().items():
        for field in fit._fields:
            with pytest.raises(AttributeError):
                setattr(fit, field, 0)
        with pytest.raises(AttributeError):
            fit.extra = 1
        for field in fit._fields:
            value = getattr(fit, field)
            if isinstance(value, np.ndarray) and value.size:
                with pytest.raises(ValueError):
                    value.flat[0] = 0


def test_asdict_is_json_ready_and_complete():
    for name, fit in sample_results().items():
        fields = fit._asdict()
        assert list(fields) == list(fit._fields), name
        assert json.loads(json.dumps(fields)) == fields
        for field, value in fields.items():
            np.testing.assert_array_equal(np.asarray(value), getattr(fit, field))
            assert not isinstance(value, np.ndarray) and not isinstance(value, np.generic), (name, field)
    assert sample_results()["line"]._asdict()["ignored"] == [3]


def fit_in_child(points):
    """Runs in a worker process: the fit there, handed back by pickle."""
    return korfit.fit_circle(points, ignore=1)


def echo(result):
    return result


def circle_jobs():
    generator = rng(41)
    jobs = []
    for k in range(4):
        points = circle_points(k, -k, 1.0 + k, 10) + generator.normal(0.0, 0.01, (10, 2))
        points[2] += 0.5
        jobs.append(points)
    return jobs


def test_results_travel_through_multiprocessing_and_process_pools():
    jobs = circle_jobs()
    here = [fit_in_child(points) for points in jobs]
    context = multiprocessing.get_context("spawn")
    with context.Pool(2) as pool:
        assert pool.map(fit_in_child, jobs) == here
        assert pool.map(echo, here) == here
    with ProcessPoolExecutor(2, mp_context=context) as pool:
        assert list(pool.map(fit_in_child, jobs)) == here
        assert list(pool.map(echo, list(sample_results().values()))) == list(sample_results().values())


# (transform, scale, rotation, shear) known by construction
TRANSFORMS = [
    ("rigid", rotation(0.7, 1.0, 3.0, -2.0), (1.0, 1.0), 0.7, 0.0),
    ("similarity", rotation(-2.5, 0.25, -1.0, 4.0), (0.25, 0.25), -2.5, 0.0),
    ("affine", rotation(1.1) @ homogeneous(1.0, 0.5, 0.0, 1.0, 0.0, 0.0) @ homogeneous(2.0, 0.0, 0.0, 3.0, 7.0, 8.0),
     (2.0, 3.0), 1.1, 0.5),
    ("affine", homogeneous(1.0, 0.0, 0.0, -1.0, 0.5, 0.0), (1.0, -1.0), 0.0, 0.0),  # a reflection
]


@pytest.mark.parametrize("dof,transform,scale,angle,shear", TRANSFORMS)
def test_transform_fit_parts_call_and_inverse(dof, transform, scale, angle, shear):
    src = rng(42).uniform(-10.0, 10.0, (9, 2))
    dst = apply(transform, src)
    fit = korfit.fit_point_to_point(src, dst, dof=dof)
    np.testing.assert_allclose(fit.scale, scale, atol=1e-12)
    assert fit.rotation == pytest.approx(angle, abs=1e-12)
    assert fit.shear == pytest.approx(shear, abs=1e-12)
    np.testing.assert_allclose(fit.translation, transform[:2, 2], atol=1e-12)
    # the parts rebuild the linear part
    c, s = math.cos(fit.rotation), math.sin(fit.rotation)
    rebuilt = np.array([[c, -s], [s, c]]) @ [[1.0, fit.shear], [0.0, 1.0]] @ np.diag(fit.scale)
    np.testing.assert_allclose(rebuilt, fit.transform[:2, :2], atol=1e-12)
    np.testing.assert_allclose(fit(src), dst, atol=1e-11)
    np.testing.assert_allclose(fit(src[0]), dst[0], atol=1e-11)
    np.testing.assert_allclose(fit.inverse(dst), src, atol=1e-11)
    np.testing.assert_allclose(fit.inverse.transform @ fit.transform, np.eye(3), atol=1e-12)
    with pytest.raises(ValueError):
        fit(np.zeros((3, 3)))


def test_source_comes_first():
    src = rng(43).uniform(-1.0, 1.0, (6, 2))
    dst = apply(rotation(0.5, 1.0, 10.0, 0.0), src)
    fit = korfit.fit_point_to_point(src, dst, dof="rigid")
    np.testing.assert_allclose(fit(src), dst, atol=1e-12)  # not the inverse
    assert fit.translation[0] == pytest.approx(10.0, abs=1e-12)


# every function with an option passed by position: refused, not bound to another argument
POSITIONAL_OPTIONS = [
    lambda p: korfit.fit_line(p, 1),
    lambda p: korfit.fit_circle(p, 1),
    lambda p: korfit.fit_circle(p, None, 1),
    lambda p: korfit.fit_ellipse(p, 1),
    lambda p: korfit.fit_ellipse_fixed(np.int32(p * 256), 1.0),
    lambda p: korfit.fit_parabola(p, None),
    lambda p: korfit.fit_point_to_point(p, p, None),
    lambda p: korfit.fit_point_to_line(p, np.tile([1.0, 0.0, 0.0], (len(p), 1)), None),
    lambda p: korfit.fit_many("line", p, [0, len(p)], 1),
    lambda p: korfit.PointToLineAccumulator().add(p[0], (1.0, 0.0, 0.0), 1.0),
    lambda p: korfit.PointToLineAccumulator().solve(1.0),
]


@pytest.mark.parametrize("call", POSITIONAL_OPTIONS)
def test_options_are_keyword_only(call):
    with pytest.raises(TypeError):
        call(circle_points(0.0, 0.0, 1.0))


def kept_centroid_foot(points, fit):
    kept = np.delete(points, fit.ignored, axis=0)
    centroid = kept.mean(axis=0)
    c, s = fit.direction
    normal = np.array([-s, c])
    return centroid - (normal @ centroid - fit.distance) * normal


@pytest.mark.parametrize("zone", [False, True])
@pytest.mark.parametrize("offset", [0.0, 1e6, 1e8])
def test_line_point_is_the_foot_from_the_kept_points_centroid(zone, offset):
    generator = rng(44)
    t = generator.uniform(-5.0, 5.0, 30)
    points = np.column_stack([t, 0.3 * t + 2.0]) + generator.normal(0.0, 0.01, (30, 2))
    points[[4, 11]] += [0.0, 3.0]
    points += offset
    fit = korfit.fit_line(points, ignore=2, zone=zone)
    assert sorted(fit.ignored) == [4, 11]
    np.testing.assert_allclose(fit.point, kept_centroid_foot(points, fit), rtol=0, atol=1e-9 + 4e-16 * offset)
    c, s = fit.direction
    # on the line, to the rounding of the data
    assert abs(c * fit.point[1] - s * fit.point[0] - fit.distance) <= 1e-12 + 1e-15 * offset
