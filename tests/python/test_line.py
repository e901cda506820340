"""korfit.fit_line on exact geometry, against an SVD reference, and under translation and scale."""

import math

import numpy as np
import pytest

import korfit
from support import rng, svd_line

EPS = np.finfo(float).eps


def on_line(n, angle, point, spread=10.0):
    t = np.linspace(-spread, spread, n)
    direction = np.array([math.cos(angle), math.sin(angle)])
    return np.asarray(point) + t[:, None] * direction


def test_exact_line_has_its_direction_distance_and_zero_rms():
    angle = math.radians(30)
    points = on_line(9, angle, (1.0, 2.0))
    fit = korfit.fit_line(points)
    c, s = math.cos(angle), math.sin(angle)
    # direction up to sign; the least-squares line has d >= 0
    assert abs(abs(fit.direction @ [c, s]) - 1) < 8 * EPS
    c, s = fit.direction
    assert fit.distance >= 0
    assert fit.distance == pytest.approx(abs(c * 2.0 - s * 1.0), abs=16 * EPS * 10)
    # the reported point is the foot of the perpendicular from the centroid:
    # on exact data symmetric about (1, 2), that point itself
    np.testing.assert_allclose(fit.point, [1.0, 2.0], atol=1e-14)
    assert c * fit.point[1] - s * fit.point[0] == pytest.approx(fit.distance, abs=1e-14)
    # the library measures rms from moment sums: on exact data the rounding
    # shows as about sqrt(eps) times the spread (10)
    assert fit.rms < 64 * math.sqrt(EPS) * 10
    assert fit.accepted is True
    assert fit.ignored.tolist() == []


@pytest.mark.parametrize("ignore,outliers", [(1, [4]), (2, [0, 6]), (3, [1, 5, 8]), (4, [0, 3, 7, 9])])
def test_outliers_are_left_out(ignore, outliers):
    points = on_line(11, 0.3, (5.0, -1.0))
    for k, index in enumerate(outliers):
        points[index] += (3.0 + k) * np.array([-math.sin(0.3), math.cos(0.3)])
    fit = korfit.fit_line(points, ignore=ignore)
    assert sorted(fit.ignored.tolist()) == outliers
    assert fit.ignored.dtype.kind == "i"
    assert fit.rms < 64 * math.sqrt(EPS) * 10  # rms from moment sums, as above


def test_zone_line_is_the_centre_of_the_narrowest_band():
    # points alternating 0.25 above and below y = 1: band half width 0.25
    x = np.arange(8.0)
    points = np.column_stack([x, 1.0 + 0.25 * (-1.0) ** np.arange(8)])
    fit = korfit.fit_line(points, zone=True)
    assert abs(fit.direction[1]) < 1e-15
    assert fit.rms == pytest.approx(0.25, rel=4 * EPS)
    # the line y = 1, written c*y - s*x = d with s = 0
    assert fit.distance == pytest.approx(fit.direction[0] * 1.0, rel=4 * EPS)


def test_threshold_sets_accepted_strictly():
    points = np.array([[0.0, 0.0], [1.0, 1.0], [2.0, 0.0], [3.0, 1.0]])
    rms = korfit.fit_line(points).rms
    assert korfit.fit_line(points, threshold=rms).accepted is False
    assert korfit.fit_line(points, threshold=np.nextafter(rms, np.inf)).accepted is True
    assert korfit.fit_line(points, threshold=float("nan")).accepted is True


@pytest.mark.parametrize("ignore", [1, 2, 3])
def test_nothing_left_to_fit_is_degenerate(ignore):
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_line([[0.0, 0.0], [1.0, 2.0], [3.0, 1.0]][:ignore], ignore=ignore)
    assert error.value.status_name == "kmath_errDegenerate"


def test_agrees_with_svd_on_noisy_points():
    generator = rng(1)
    points = on_line(200, 1.1, (3.0, 4.0)) + generator.normal(0.0, 0.05, (200, 2))
    fit = korfit.fit_line(points)
    direction, centroid, rms = svd_line(points)
    assert abs(abs(fit.direction @ direction) - 1) < 1e-12
    c, s = fit.direction
    assert c * centroid[1] - s * centroid[0] == pytest.approx(fit.distance, abs=1e-12)
    assert fit.rms == pytest.approx(rms, rel=1e-10)


@pytest.mark.parametrize("offset,scale", [(1e6, 1.0), (1e8, 1.0), (0.0, 1e-6), (0.0, 1e6), (1e8, 1e-3)])
def test_translation_and_scale_move_the_line_with_the_data(offset, scale):
    generator = rng(2)
    base = on_line(50, -0.7, (0.0, 0.0)) + generator.normal(0.0, 0.1, (50, 2))
    base[7] += [4.0, 4.0]
    reference = korfit.fit_line(base, ignore=1)
    moved = korfit.fit_line(base * scale + offset, ignore=1)
    assert moved.ignored.tolist() == reference.ignored.tolist()
    assert abs(abs(moved.direction @ reference.direction) - 1) < 1e-12
    # rms scales with the data; the absolute rounding is that of coordinates of size offset
    assert moved.rms == pytest.approx(reference.rms * scale, rel=1e-9, abs=64 * EPS * offset)
