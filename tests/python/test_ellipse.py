"""korfit.fit_ellipse and fit_ellipse_fixed on exact ellipses, outliers, placement and failures."""

import math

import numpy as np
import pytest

import korfit

EPS = np.finfo(float).eps


def on_ellipse(n, center, radii, angle, span=2 * math.pi):
    t = span * np.arange(n) / n
    local = np.column_stack([radii[0] * np.cos(t), radii[1] * np.sin(t)])
    c, s = math.cos(angle), math.sin(angle)
    return np.asarray(center) + local @ np.array([[c, s], [-s, c]])


def test_exact_ellipse():
    fit = korfit.fit_ellipse(on_ellipse(16, (3.0, -2.0), (5.0, 2.0), 0.4))
    # exact data of size 10 through a closed-form fit: rounding only
    np.testing.assert_allclose(fit.center, [3.0, -2.0], atol=1e-10)
    np.testing.assert_allclose(fit.radii, [5.0, 2.0], atol=1e-10)
    assert fit.angle == pytest.approx(0.4, abs=1e-10)
    assert fit.rms < 1e-10 and fit.accepted is True and fit.ignored.tolist() == []
    # the transform maps the unit circle onto the ellipse
    c, s = math.cos(0.4), math.sin(0.4)
    expected = np.array([[5 * c, -2 * s, 3.0], [5 * s, 2 * c, -2.0], [0.0, 0.0, 1.0]])
    np.testing.assert_allclose(fit.transform, expected, atol=1e-9)
    assert "EllipseFit(" in repr(fit)


def test_outliers_are_left_out():
    points = on_ellipse(12, (1.0, 1.0), (3.0, 1.5), -0.3)
    points[[4, 9]] *= [1.4, 0.6]
    fit = korfit.fit_ellipse(points, ignore=2)
    assert sorted(fit.ignored.tolist()) == [4, 9]
    np.testing.assert_allclose(fit.center, [1.0, 1.0], atol=1e-9)
    np.testing.assert_allclose(fit.radii, [3.0, 1.5], atol=1e-9)


@pytest.mark.parametrize("offset,scale", [(1e6, 1.0), (1e8, 1.0), (0.0, 1e-6), (0.0, 1e6)])
def test_translation_and_scale(offset, scale):
    base = on_ellipse(20, (0.0, 0.0), (2.0, 1.0), 0.7) + np.random.default_rng(5).normal(0.0, 0.01, (20, 2))
    reference = korfit.fit_ellipse(base)
    moved = korfit.fit_ellipse(base * scale + offset)
    # coordinates of size offset + scale carry that much absolute rounding
    tolerance = 1e-8 * scale + 1e4 * EPS * offset
    np.testing.assert_allclose(moved.center, reference.center * scale + offset, atol=tolerance)
    np.testing.assert_allclose(moved.radii, reference.radii * scale, atol=tolerance)


@pytest.mark.parametrize("points,kwargs,name", [
    (on_ellipse(10, (0, 0), (2, 1), 0.0), {"ignore": -1}, "kmath_errIgnoreCount"),
    (on_ellipse(10, (0, 0), (2, 1), 0.0), {"threshold": -1.0}, "kmath_errRmsThreshold"),
    (on_ellipse(4, (0, 0), (2, 1), 0.0), {}, "kmath_errDegenerate"),
    (on_ellipse(6, (0, 0), (2, 1), 0.0), {"ignore": 2}, "kmath_errDegenerate"),
    (np.column_stack([np.arange(8.0), 2 * np.arange(8.0)]), {}, "kmath_errDegenerate"),
])
def test_failures(points, kwargs, name):
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_ellipse(points, **kwargs)
    assert error.value.status_name == name


def test_fixed_point_agrees_with_the_float_fit():
    points = on_ellipse(24, (10.0, -4.0), (6.0, 3.0), 0.25)
    counts = np.round(points * 256).astype(np.int32)
    fit = korfit.fit_ellipse_fixed(counts)
    reference = korfit.fit_ellipse(counts / 256.0)
    # the moments are rounded to 1/256 of a unit's power: 2^-7 * (1/r + 1/r^4) for r = 3
    tolerance = 2.0 ** -7 * (1 / 3 + 1 / 81)
    np.testing.assert_allclose(fit.center, reference.center, atol=tolerance)
    np.testing.assert_allclose(fit.radii, reference.radii, atol=tolerance)
    assert fit.accepted is True and fit.ignored.tolist() == []
    # plain Python integers work too
    assert repr(korfit.fit_ellipse_fixed(counts.tolist())) == repr(fit)


def test_fixed_point_without_an_ellipse_succeeds_unaccepted():
    fit = korfit.fit_ellipse_fixed([[0, 0], [256, 0], [512, 0], [768, 0], [1024, 0], [1280, 0]])
    assert fit.accepted is False
    np.testing.assert_allclose(fit.center, [0.0, 0.0])
    np.testing.assert_allclose(fit.radii, [1.0, 1.0])


def test_fixed_point_failures():
    counts = np.round(on_ellipse(10, (0, 0), (2, 1), 0.0) * 256).astype(np.int32)
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_ellipse_fixed(counts, threshold=-1.0)
    assert error.value.status_name == "kmath_errRmsThreshold"
    # a centred coordinate of 881,744 counts overflows its fourth power
    far = np.round(on_ellipse(12, (0, 0), (4000.0, 3900.0), 0.0) * 256).astype(np.int32)
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_ellipse_fixed(far)
    assert error.value.status_name == "kmath_errFixedPointRange"
    with pytest.raises((TypeError, ValueError)):
        korfit.fit_ellipse_fixed([[2 ** 40, 0]] * 6)
    with pytest.raises((TypeError, ValueError)):
        korfit.fit_ellipse_fixed(np.zeros((6, 3), dtype=np.int32))


def test_fixed_point_extremes_never_crash_and_success_means_finite():
    generator = np.random.default_rng(77)
    extremes = [0, 1, -1, 256, 2 ** 31 - 1, -2 ** 31, 881744]
    for _ in range(30):
        counts = generator.choice(extremes, size=(7, 2)).astype(np.int32)
        try:
            fit = korfit.fit_ellipse_fixed(counts)
        except korfit.FitError as error:
            assert error.status < 0
        else:
            assert math.isfinite(fit.rms), (counts.tolist(), fit)
            assert np.all(np.isfinite(fit.transform)), (counts.tolist(), fit)
