"""korfit.fit_circle on exact circles, every method, fixed radius, refinement, weights and placement."""

import math

import numpy as np
import pytest

import korfit
from support import rng

EPS = np.finfo(float).eps
METHODS = ["kasa", "pratt", "taubin", "augmented-taubin", "corrected-taubin"]


def on_circle(n, center, radius, start=0.0, span=2 * math.pi):
    angles = start + span * np.arange(n) / n
    return np.asarray(center) + radius * np.column_stack([np.cos(angles), np.sin(angles)])


@pytest.mark.parametrize("method", METHODS)
def test_exact_circle_for_every_method(method):
    points = on_circle(12, (3.0, -2.0), 5.0)
    fit = korfit.fit_circle(points, method=method)
    # closed-form fits of exact data of size 10: rounding only
    np.testing.assert_allclose(fit.center, [3.0, -2.0], atol=1e-12)
    assert fit.radius == pytest.approx(5.0, abs=1e-12)
    assert fit.rms < 1e-12
    assert fit.accepted is True
    assert fit.ignored.tolist() == []


def test_outliers_are_left_out():
    points = on_circle(10, (1.0, 1.0), 2.0)
    points[[2, 7]] *= [1.5, 0.5]
    fit = korfit.fit_circle(points, ignore=2)
    assert sorted(fit.ignored.tolist()) == [2, 7]
    np.testing.assert_allclose(fit.center, [1.0, 1.0], atol=1e-12)
    assert fit.radius == pytest.approx(2.0, abs=1e-12)


def test_weights_zero_out_outliers_and_refuse_ignore():
    points = on_circle(10, (0.0, 0.0), 1.0)
    points[4] = [5.0, 5.0]
    weights = np.ones(10)
    weights[4] = 0.0
    fit = korfit.fit_circle(points, weights=weights)
    np.testing.assert_allclose(fit.center, [0.0, 0.0], atol=1e-12)
    assert fit.radius == pytest.approx(1.0, abs=1e-12)
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_circle(points, weights=weights, ignore=1)
    assert error.value.status_name == "kmath_errIgnoreWithWeights"
    weights[4] = -1.0
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_circle(points, weights=weights)
    assert error.value.status_name == "kmath_errNegativeWeight"


@pytest.mark.parametrize("kwargs,name", [
    ({"method": "pratt", "ignore": 1}, "kmath_errParamCombination"),
    ({"method": "taubin", "radius": 2.0}, "kmath_errParamCombination"),
    ({"radius": -1.0}, "kmath_errNegativeRadius"),
    ({"ignore": 8}, "kmath_errTooFewPoints"),
    ({"threshold": -1.0}, "kmath_errRmsThreshold"),
])
def test_parameter_failures(kwargs, name):
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_circle(on_circle(10, (0.0, 0.0), 1.0), **kwargs)
    assert error.value.status_name == name


def test_collinear_points_are_degenerate():
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_circle(np.column_stack([np.arange(6.0), np.arange(6.0)]))
    assert error.value.status_name == "kmath_errDegenerate"


@pytest.mark.parametrize("offset,scale", [(1e6, 1.0), (1e8, 1.0), (0.0, 1e-6), (0.0, 1e6)])
@pytest.mark.parametrize("kwargs", [{}, {"ignore": 1}, {"method": "pratt"}, {"method": "corrected-taubin"},
                                    {"refine": True}, {"method": "taubin", "refine": True}])
def test_translation_and_scale(offset, scale, kwargs):
    generator = rng(21)
    base = on_circle(20, (0.0, 0.0), 1.0, span=math.pi) + generator.normal(0.0, 0.01, (20, 2))
    base[3] *= 1.3
    reference = korfit.fit_circle(base, **kwargs)
    moved = korfit.fit_circle(base * scale + offset, **kwargs)
    # coordinates of size offset + scale carry that much absolute rounding
    tolerance = 1e-9 * scale + 1e3 * EPS * offset
    np.testing.assert_allclose(moved.center, reference.center * scale + offset, atol=tolerance)
    assert moved.radius == pytest.approx(reference.radius * scale, abs=tolerance)
    assert moved.ignored.tolist() == reference.ignored.tolist()


@pytest.mark.parametrize("kwargs", [{}, {"ignore": 2}, {"method": "taubin", "refine": True}, {"refine": True}])
def test_fixed_radius_finds_the_centre_and_keeps_the_radius(kwargs):
    points = on_circle(12, (4.0, -1.0), 3.0, span=math.pi)
    if kwargs.get("ignore"):
        points[[3, 8]] = [[4.0, 6.0], [9.0, 9.0]]
    fit = korfit.fit_circle(points, radius=3.0, **kwargs)
    # exact points of size 10: rounding and the refinement's stopping rule only
    np.testing.assert_allclose(fit.center, [4.0, -1.0], atol=1e-9)
    assert fit.radius == 3.0
    assert fit.rms < 1e-9
    if kwargs.get("ignore"):
        assert sorted(fit.ignored.tolist()) == [3, 8]


def test_fixed_radius_weighted():
    points = on_circle(10, (1.0, 2.0), 2.0)
    weights = np.ones(10)
    points[5] = [20.0, 20.0]
    weights[5] = 0.0
    fit = korfit.fit_circle(points, weights=weights, radius=2.0)
    np.testing.assert_allclose(fit.center, [1.0, 2.0], atol=1e-9)
    assert fit.radius == 2.0


@pytest.mark.parametrize("method", METHODS)
def test_refinement_reaches_the_geometric_circle(method):
    generator = rng(8)
    points = on_circle(30, (2.0, 1.0), 4.0, span=1.5) + generator.normal(0.0, 0.05, (30, 2))
    start = korfit.fit_circle(points, method=method)
    fit = korfit.fit_circle(points, method=method, refine=True)
    assert fit.rms <= start.rms
    # the geometric optimum does not depend on the starting method
    reference = korfit.fit_circle(points, refine=True)
    np.testing.assert_allclose(fit.center, reference.center, atol=1e-6)
    assert fit.radius == pytest.approx(reference.radius, abs=1e-6)
    residual = np.hypot(*(points - fit.center).T) - fit.radius
    assert fit.rms == pytest.approx(math.sqrt(np.mean(residual ** 2)), rel=1e-9)
