"""korfit.fit_parabola on exact parabolas of any orientation, with weights, iterations and placement."""

import math

import numpy as np
import pytest

import korfit
from support import apply, rng, rotation


def on_parabola(n, coefficient, pose, span=4.0):
    u = np.linspace(-span, span, n)
    return apply(pose, np.column_stack([u, coefficient * u * u]))


def residuals(fit, points):
    """Residuals along the axis in the fitted parabola's own frame."""
    local = apply(np.linalg.inv(fit.transform), points)
    return local[:, 1] - fit.coefficient * local[:, 0] ** 2


def test_exact_parabola_is_found_in_any_orientation():
    pose = rotation(0.3, 1.0, 5.0, -2.0)
    points = on_parabola(25, 0.5, pose)
    fit = korfit.fit_parabola(points, iterations=100)
    # an iterative angle search stopping at steps below 1e-7
    np.testing.assert_allclose(fit.vertex, [5.0, -2.0], atol=1e-5)
    assert abs(fit.coefficient) == pytest.approx(0.5, rel=1e-6)
    assert fit.rms < 1e-6
    assert np.abs(residuals(fit, points)).max() < 1e-5
    assert fit.accepted is True
    # the transform is the rigid pose: rotation by angle, translation the vertex
    np.testing.assert_allclose(fit.transform, rotation(fit.angle, 1.0, *fit.vertex), atol=1e-12)


def test_more_iterations_never_give_a_larger_rms():
    points = on_parabola(30, -0.2, rotation(1.0, 1.0, 1.0, 1.0)) + rng(40).normal(0.0, 0.05, (30, 2))
    rms = [korfit.fit_parabola(points, iterations=k).rms for k in (1, 5, 50)]
    assert rms[0] >= rms[1] >= rms[2]


def test_weights_zero_out_an_outlier():
    pose = rotation(-0.6, 1.0, 0.0, 3.0)
    points = on_parabola(21, 1.5, pose, span=2.0)
    points[10] += [0.0, 4.0]
    weights = np.ones(21)
    weights[10] = 0.0
    fit = korfit.fit_parabola(points, weights=weights, iterations=100)
    assert abs(fit.coefficient) == pytest.approx(1.5, rel=1e-5)
    assert np.abs(residuals(fit, np.delete(points, 10, axis=0))).max() < 1e-5


@pytest.mark.parametrize("kwargs,points,name", [
    ({"iterations": 0}, on_parabola(10, 1.0, np.eye(3)), "kmath_errIterationCount"),
    ({}, np.array([[1.0, 2.0]]), "kmath_errDegenerate"),
    ({}, np.tile([[1.0, 2.0]], (5, 1)), "kmath_errDegenerate"),
])
def test_failures(kwargs, points, name):
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_parabola(points, **kwargs)
    assert error.value.status_name == name


@pytest.mark.parametrize("offset,scale", [(1e6, 1.0), (1e8, 1.0), (0.0, 2.0 ** -20), (0.0, 2.0 ** 20)])
def test_translation_and_scale(offset, scale):
    base = on_parabola(30, 0.4, rotation(0.2)) + rng(41).normal(0.0, 0.02, (30, 2))
    reference = korfit.fit_parabola(base, iterations=20)
    moved = korfit.fit_parabola(base * scale + offset, iterations=20)
    tolerance = 1e-7 * scale + 1e4 * np.finfo(float).eps * offset
    np.testing.assert_allclose(moved.vertex, reference.vertex * scale + offset, atol=tolerance)
    # coefficient and pose together: the own y' axis scaled by the coefficient
    # does not depend on which of the two equivalent poses the fit reports
    opening = moved.coefficient * scale * moved.transform[:2, 1]
    np.testing.assert_allclose(opening, reference.coefficient * reference.transform[:2, 1], rtol=1e-6, atol=1e-9)
    assert moved.rms == pytest.approx(reference.rms * scale, rel=1e-6, abs=tolerance)


# (coefficient, pose angle): each parabola is reported with coefficient |a| >= 0
# and the own frame turned by pi when a < 0, the same curve
SIGNS = [(1.0, 0.0), (-1.0, 0.0), (-0.25, 0.8), (2.0, -2.0), (-3.0, math.pi / 2)]


@pytest.mark.parametrize("coefficient,angle", SIGNS)
def test_coefficient_is_reported_non_negative_with_the_pose_turned(coefficient, angle):
    pose = rotation(angle, 1.0, -3.0, 7.0)
    points = on_parabola(41, coefficient, pose, span=2.0)
    fit = korfit.fit_parabola(points)
    assert fit.coefficient == pytest.approx(abs(coefficient), rel=1e-6)
    assert fit.coefficient >= 0.0
    expected = angle if coefficient > 0 else angle + math.pi
    assert math.remainder(fit.angle - expected, 2 * math.pi) == pytest.approx(0.0, abs=1e-6)
    assert -math.pi < fit.angle <= math.pi
    # the same curve: every point on it in the reported frame
    assert np.abs(residuals(fit, points)).max() < 1e-5
    np.testing.assert_allclose(fit.transform, rotation(fit.angle, 1.0, *fit.vertex), atol=1e-12)


def test_y_equals_minus_x_squared_reads_as_users_expect():
    x = np.linspace(-2.0, 2.0, 21)
    vx, vy, a, angle = korfit.fit_parabola(np.column_stack([x, -x * x]))
    assert (vx, vy, a) == pytest.approx((0.0, 0.0, 1.0), abs=1e-9)
    assert abs(angle) == pytest.approx(math.pi, abs=1e-9)


def test_default_search_converges_and_iterations_1_stays_reachable():
    # N = 100 noisy points of a turned parabola: the default runs the angle
    # search until its step is below 1e-7, the optimum; iterations=1 only
    # compares the two starting angles
    points = on_parabola(100, 0.4, rotation(0.9, 1.0, 2.0, -1.0)) + rng(41).normal(0.0, 0.05, (100, 2))
    default = korfit.fit_parabola(points)
    converged = korfit.fit_parabola(points, iterations=100000)
    first = korfit.fit_parabola(points, iterations=1)
    assert default == converged
    assert first.rms > default.rms
    print(f"rms with iterations=1 / default: {first.rms / default.rms:.2f}")
