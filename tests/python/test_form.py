"""korfit.roundness and korfit.straightness: every figure of every reference on profiles known by construction."""

import itertools
import math
import pickle

import numpy as np
import pytest

import korfit
from support import rng, svd_line


def lobed_profile(n=72, radius=10.0, amplitude=0.01, lobes=3, center=(2.0, -1.0)):
    """A profile r(t) = radius + amplitude * cos(lobes * t): its references are known by construction."""
    t = np.linspace(0.0, 2.0 * np.pi, n, endpoint=False)
    r = radius + amplitude * np.cos(lobes * t)
    return np.column_stack([center[0] + r * np.cos(t), center[1] + r * np.sin(t)])


@pytest.mark.parametrize("reference", ["ls", "mz", "mi", "mc"])
@pytest.mark.parametrize("offset,scale", [(0.0, 1.0), (1e6, 1.0), (0.0, 1e-6), (0.0, 1e6), (1e3, 2.0 ** 20)])
def test_lobed_profile_figures_of_every_reference(reference, offset, scale):
    # a 3-lobed profile (odd lobes: every reference is centred on the profile's centre)
    points = lobed_profile() * scale + offset
    fit = korfit.roundness(points, reference=reference)
    assert fit.reference == reference and fit.point_count == 72
    tolerance = 1e-11 * scale * 10.0 + 4e-16 * (offset + scale * 12.0)
    np.testing.assert_allclose(fit.center, np.array([2.0, -1.0]) * scale + offset, rtol=0, atol=tolerance * 20)
    expected_radius = {"ls": 10.0, "mz": 10.0, "mi": 9.99, "mc": 10.01}[reference]
    assert fit.radius == pytest.approx(expected_radius * scale, abs=tolerance * 20)
    assert fit.ront == pytest.approx(0.02 * scale, abs=tolerance * 20)
    assert fit.ront == pytest.approx(fit.outer_radius - fit.inner_radius, abs=tolerance)
    assert fit.ronp == pytest.approx(fit.outer_radius - fit.radius, abs=tolerance)
    assert fit.ronv == pytest.approx(fit.radius - fit.inner_radius, abs=tolerance)
    # RONq against the deviations computed here
    deviations = np.hypot(*(points - fit.center).T) - fit.radius
    assert fit.ronq == pytest.approx(math.sqrt(np.mean(deviations ** 2)), rel=1e-6, abs=tolerance)
    cx, cy, r = fit
    assert (cx, cy, r) == (fit.center[0], fit.center[1], fit.radius)
    # the contacts lie on their circles
    for index, side in zip(fit.contacts, fit.contact_sides):
        distance = math.hypot(*(points[index] - fit.center))
        assert distance == pytest.approx(fit.outer_radius if side > 0 else fit.inner_radius, abs=tolerance * 20)
    if reference == "ls":
        assert len(fit.contacts) == 0 and fit.covariance.shape == (3, 3) and fit.u_radius > 0
        np.testing.assert_allclose(np.sqrt(np.diag(fit.covariance)), [*fit.u_center, fit.u_radius], rtol=1e-12)
    else:
        assert len(fit.contacts) >= 2 and fit.u_radius == 0 and not fit.covariance.any()
    assert pickle.loads(pickle.dumps(fit)) == fit and len(fit._asdict()["covariance"]) == 3


def brute_minimum_circumscribed(points):
    """Smallest circle holding every point, over every pair (as a diameter) and triple (circumcircle)."""
    best = None
    for pair in itertools.combinations(points, 2):
        center = (pair[0] + pair[1]) / 2.0
        radius = np.hypot(*(pair[0] - center))
        if np.all(np.hypot(*(points - center).T) <= radius * (1 + 1e-12)) and (best is None or radius < best[1]):
            best = (center, radius)
    for a, b, c in itertools.combinations(points, 3):
        d = 2.0 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]))
        if abs(d) < 1e-12:
            continue
        ux = ((a @ a) * (b[1] - c[1]) + (b @ b) * (c[1] - a[1]) + (c @ c) * (a[1] - b[1])) / d
        uy = ((a @ a) * (c[0] - b[0]) + (b @ b) * (a[0] - c[0]) + (c @ c) * (b[0] - a[0])) / d
        center = np.array([ux, uy])
        radius = np.hypot(*(a - center))
        if np.all(np.hypot(*(points - center).T) <= radius * (1 + 1e-12)) and (best is None or radius < best[1]):
            best = (center, radius)
    return best


@pytest.mark.parametrize("seed", range(4))
def test_minimum_circumscribed_circle_agrees_with_brute_force(seed):
    points = rng(70 + seed).normal(0.0, 1.0, (12, 2))
    center, radius = brute_minimum_circumscribed(points)
    fit = korfit.roundness(points, reference="mc")
    assert fit.radius == pytest.approx(radius, rel=1e-12)
    np.testing.assert_allclose(fit.center, center, atol=1e-12)


def test_least_squares_reference_is_the_geometric_circle_fit():
    points = lobed_profile(amplitude=0.2, lobes=2) + rng(74).normal(0.0, 0.01, (72, 2))
    fit = korfit.roundness(points)
    circle = korfit.fit_circle(points, refine=True)
    np.testing.assert_allclose(fit.center, circle.center, atol=1e-10)
    assert fit.radius == pytest.approx(circle.radius, abs=1e-10)
    weighted = korfit.roundness(points, weights=np.full(72, 3.0))
    assert weighted.radius == pytest.approx(fit.radius, abs=1e-10)


@pytest.mark.parametrize("reference", ["ls", "mz"])
@pytest.mark.parametrize("offset", [0.0, 1e6])
def test_straightness_figures_of_a_profile_known_by_construction(reference, offset):
    # y = 0.5 x + 1 with a deviation of +-0.01 at alternate points: STRt 0.02 perpendicular to the line
    x = np.linspace(-5.0, 5.0, 41)
    normal = np.array([-0.5, 1.0]) / math.hypot(0.5, 1.0)
    deviation = 0.01 * (-1.0) ** np.arange(41)
    points = np.column_stack([x, 0.5 * x + 1.0]) + deviation[:, None] * normal + offset
    fit = korfit.straightness(points, reference=reference)
    assert fit.reference == reference and fit.point_count == 41
    assert fit.angle == pytest.approx(math.atan(0.5), abs=1e-9) or \
        fit.angle == pytest.approx(math.atan(0.5) - math.pi, abs=1e-9)
    tolerance = 1e-12 + 1e-15 * offset
    if reference == "mz":
        # the band of the construction: its contacts hold it
        assert fit.strt == pytest.approx(0.02, abs=tolerance * 100)
        assert fit.strq == pytest.approx(0.01, abs=tolerance * 100)
    else:
        # the total-least-squares line by SVD, and the deviations from it
        direction, centroid, _ = svd_line(points - offset)
        deviations = (points - offset - centroid) @ np.array([-direction[1], direction[0]])
        assert fit.strt == pytest.approx(deviations.max() - deviations.min(), abs=tolerance * 100)
        assert fit.strq == pytest.approx(math.sqrt(np.mean(deviations ** 2)), abs=tolerance * 100)
    assert fit.strt == pytest.approx(fit.strp + fit.strv, abs=tolerance)
    c, s = fit.direction
    assert (c, s) == pytest.approx((math.cos(fit.angle), math.sin(fit.angle)), abs=1e-15)
    angle, d = fit
    assert (angle, d) == (fit.angle, fit.offset)
    if reference == "ls":
        assert fit.u_angle > 0 and fit.u_offset > 0 and fit.covariance.shape == (2, 2)
    else:
        assert len(fit.contacts) == 3 and fit.u_angle == 0


# (call, status name, the words the message leads with)
FORM_FAILURES = [
    (lambda: korfit.roundness(lobed_profile()[:3]), "kform_errTooFewPoints", "needs at least 4 points, got 3"),
    (lambda: korfit.roundness(lobed_profile()[:2], reference="mc"), "kform_errTooFewPoints",
     "needs at least 3 points, got 2"),
    (lambda: korfit.roundness(np.tile([[1.0, 2.0]], (6, 1)), reference="mz"), "kform_errCoincident",
     "needs at least 3 distinct points, got 1"),
    (lambda: korfit.roundness(np.where(np.arange(72)[:, None] == 17, np.nan, lobed_profile())),
     "kform_errNonFinite", "points: row 17 is not finite"),
    (lambda: korfit.roundness(lobed_profile()[:20], reference="mi"), "kform_errNotSurrounding", ""),
    (lambda: korfit.roundness(np.column_stack([np.arange(6.0), np.arange(6.0)])), "kform_errCollinear", ""),
    (lambda: korfit.roundness(lobed_profile(), reference="mz", weights=np.ones(72)), "kform_errWeightsNotSupported",
     ""),
    (lambda: korfit.roundness(lobed_profile(), weights=np.r_[np.ones(71), -1.0]), "kform_errNegativeWeight",
     "weights: entry 71 is -1, below 0"),
    (lambda: korfit.straightness(np.zeros((2, 2))), "kform_errTooFewPoints", "needs at least 3 points, got 2"),
    (lambda: korfit.straightness(np.tile([[1.0, 2.0]], (5, 1)), reference="mz"), "kform_errCoincident",
     "needs at least 2 distinct points, got 1"),
]


@pytest.mark.parametrize("call,name,words", FORM_FAILURES)
def test_form_failures_name_their_status_and_what_was_wrong(call, name, words):
    with pytest.raises(korfit.FitError) as error:
        call()
    assert error.value.status_name == name
    assert str(error.value).startswith(words) and name in str(error.value)


def test_bad_arguments_are_refused_before_any_evaluation():
    with pytest.raises(ValueError, match="reference"):
        korfit.roundness(lobed_profile(), reference="zone")
    with pytest.raises(TypeError):
        korfit.roundness(lobed_profile(), "mz")
    with pytest.raises(ValueError, match="reference"):
        korfit.straightness(lobed_profile(), reference="mi")
    with pytest.raises(ValueError, match="72 weights"):
        korfit.roundness(lobed_profile(), weights=np.ones(3))
