"""korfit.fit_point_to_line and korfit.PointToLineAccumulator on exact and noisy correspondences."""

import math

import numpy as np
import pytest

import korfit
from support import apply, homogeneous, line_distances, line_through, point_to_line_lstsq, rng

TRANSFORM = homogeneous(1.2, 0.3, -0.4, 0.9, 2.0, -3.0)


def correspondences(n, transform=TRANSFORM, seed=10, offset=0.0, scale=1.0, sigma=0.0):
    """n points (spread scale around offset) and lines at random angles through their images."""
    generator = rng(seed)
    points = generator.uniform(-1.0, 1.0, (n, 2)) * scale + offset
    mapped = apply(transform, points)
    angles = generator.uniform(-math.pi, math.pi, n)
    lines = np.array([line_through(p, a) for p, a in zip(mapped, angles)])
    lines[:, 2] += generator.normal(0.0, sigma, n) if sigma > 0 else 0.0
    return points, lines


def test_exact_correspondences_give_the_transform():
    points, lines = correspondences(20)
    fit = korfit.fit_point_to_line(points, lines)
    np.testing.assert_allclose(fit.transform, TRANSFORM, atol=1e-12)
    assert fit.rms < 1e-12
    assert fit.accepted is True


def test_weighted_fit_matches_a_weighted_solve():
    points, lines = correspondences(40, sigma=0.05, seed=11)
    weights = rng(12).uniform(0.2, 3.0, 40)
    fit = korfit.fit_point_to_line(points, lines, weights=weights)
    reference = point_to_line_lstsq(points, lines, weights)
    np.testing.assert_allclose(fit.transform, reference, atol=1e-10)
    distances = line_distances(lines, apply(reference, points))
    rms = math.sqrt((weights * distances ** 2).sum() / weights.sum())
    assert fit.rms == pytest.approx(rms, rel=1e-9)
    assert korfit.fit_point_to_line(points, lines, weights=weights, threshold=fit.rms).accepted is False


def test_parallel_lines_raise_the_solve_status():
    points = rng(13).uniform(-1.0, 1.0, (10, 2))
    lines = np.array([[1.0, 0.0, y] for y in points[:, 1]])
    with pytest.raises(korfit.FitError) as error:
        korfit.fit_point_to_line(points, lines)
    assert error.value.status_name == "kmath_errMatrixSingular"


def test_accumulator_streams_to_the_fit_of_the_whole_set():
    points, lines = correspondences(60, sigma=0.02, seed=14)
    weights = rng(15).uniform(0.5, 1.5, 60)
    whole = korfit.fit_point_to_line(points, lines, weights=weights)

    one_by_one = korfit.PointToLineAccumulator()
    for point, line, weight in zip(points, lines, weights):
        one_by_one.add(point, line, weight=weight)
    blocks = korfit.PointToLineAccumulator()
    for start in range(0, 60, 25):
        blocks.add_many(points[start:start + 25], lines[start:start + 25], weights=weights[start:start + 25])
    assert one_by_one.count == blocks.count == 60
    assert one_by_one.weight_sum == pytest.approx(weights.sum(), rel=1e-15)

    for accumulator in (one_by_one, blocks):
        fit = accumulator.solve()
        np.testing.assert_allclose(fit.transform, whole.transform, atol=1e-10)
        # the rms from the sums is a difference of large terms: ~1e-8 of the extent
        assert fit.rms == pytest.approx(whole.rms, abs=1e-8)
        assert accumulator.rms(whole.transform) == pytest.approx(whole.rms, abs=1e-8)
        assert accumulator.rms(whole.transform[:2]) == accumulator.rms(whole.transform)
    assert blocks.solve(threshold=whole.rms / 2).accepted is False


@pytest.mark.parametrize("offset,scale", [(1e3, 1.0), (1e6, 1.0), (1e8, 1.0), (0.0, 1e-6), (0.0, 1e6),
                                          (1e7, 1e-3)])
def test_accumulator_far_from_the_origin_and_at_any_unit(offset, scale):
    # the raw sums about the origin fail from about 500 spreads away; the
    # accumulator streams about its first point and rescales before solving
    points, lines = correspondences(30, offset=offset, scale=scale, seed=16)
    accumulator = korfit.PointToLineAccumulator()
    accumulator.add_many(points, lines)
    fit = accumulator.solve()
    direct = korfit.fit_point_to_line(points, lines)
    # the data carry a rounding of eps * (offset + scale); relative to their
    # spread it moves the linear part by a few hundred times that ratio
    tolerance = 200 * np.finfo(float).eps * (offset + scale) / scale
    np.testing.assert_allclose(fit.transform[:2, :2], TRANSFORM[:2, :2], atol=tolerance)
    np.testing.assert_allclose(fit.transform[:2, :2], direct.transform[:2, :2], atol=2 * tolerance)
    mapped = apply(fit.transform, points)
    assert np.abs(line_distances(lines, mapped)).max() < 1e-6 * (offset + scale)


def test_accumulator_reset_and_empty_solve():
    accumulator = korfit.PointToLineAccumulator()
    with pytest.raises(korfit.FitError) as error:
        accumulator.solve()
    assert error.value.status_name == "kmath_errMatrixSingular"
    assert error.value.function == "kmath_pointToLineFit6Dof_"
    assert accumulator.rms(np.eye(3)) == 0.0
    points, lines = correspondences(10, seed=17)
    accumulator.add_many(points, lines)
    accumulator.reset()
    assert accumulator.count == 0 and accumulator.weight_sum == 0.0
    accumulator.add_many(points + 100.0, lines)
    assert accumulator.count == 10
    assert "count=10" in repr(accumulator)
